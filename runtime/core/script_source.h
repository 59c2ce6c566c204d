// Script sources: a script written as UTF-8 text, one script line per text line, with the
// code page 437 characters as they look (┌─┐ █ ═, α ß Γ π ° ■ ≈ ⌠ ⌡ ²), turned into the
// script image a program runs: the marker " KoDe:", then each line as code page 437 bytes
// ended by NUL, the last being the end line (IsEndLine, script_bytes.h).
//
// Lines end at "\n" or "\r\n"; a final line end does not start another line; everything
// else in a line, trailing blanks included, is part of it. Blank lines (empty, or spaces
// and tabs only) after the last other line are not part of the script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The largest script source accepted: the whole address space of the PC.
inline constexpr std::size_t kMaxScriptSourceBytes = 1024 * 1024;

// Builds the image of the script source `text` into `image`. Returns false with `error` set
// to "NAME:LINE:COLUMN: what" (NAME is `name_for_errors`; COLUMN counts characters from 1)
// for malformed UTF-8 or a character that has no code page 437 byte (U+0000 included; a
// control character is named by its code, never shown), and to "NAME:LINE: what" for a text
// of blank lines only or a last line (before any trailing blank lines) that is not the end
// line; `image` is then left empty.
bool BuildScriptImage(std::string_view text, const std::string& name_for_errors,
                      std::vector<uint8_t>& image, std::string& error);

// The image of `stored_lines` as they stand (code page 437 bytes, each line ended by NUL;
// nothing checked): the marker, then the lines. For tools that make images of any bytes.
std::vector<uint8_t> ImageOfStoredLines(std::span<const uint8_t> stored_lines);

// Reads the script source file at `path` and builds its image. Returns false with `error`
// naming the file (and line) when it cannot be read, is too large, or does not build.
bool LoadScriptSource(const std::string& path, std::vector<uint8_t>& image, std::string& error);

// A DOS program file starts with these two bytes.
inline constexpr std::string_view kDosProgramSignature = "MZ";

// `file` starts with a DOS program header: the signature, a header of at least two
// paragraphs that lies inside the file, a last page of less than 512 bytes and a program
// at least as long as its header. A script source seldom has one (with no NUL in it, byte
// 3 must be SOH and the header, so the file, at least 4 KiB long), but it can.
bool HasDosProgramHeader(std::span<const uint8_t> file);

// The script of a DOS program file assembled with this runtime: the NUL-ended lines behind the
// first marker " KoDe:", up to and including the first end line (the start-up code follows
// it), as an image with the marker in front. False with `error` ("NAME: what") when the
// file has no marker or no end line behind it.
bool ScriptFromProgramFile(std::span<const uint8_t> file, const std::string& name_for_errors,
                           std::vector<uint8_t>& image, std::string& error);

// What a script file held: a source, a DOS program file, or a native program made by
// `scriptrt --program` (native_program.h).
enum class ScriptFileKind { kSource, kProgramFile, kNativeProgram };

// Reads a script file: a native program when it is an ELF file (refused when it carries
// no script, or is damaged or cut short), a DOS program file when it has a DOS program
// header and the marker " KoDe:" (unless it is no program file with a script but builds
// as a script source), else a script source. False with `error` as ScriptFromProgramFile
// or LoadScriptSource give it; for a file that starts with "MZ" but is neither,
// "NAME: neither a DOS program file with a script (why not) nor a script source (error)".
// `kind`, when not null, says how it was read; `native`, when not null, gets all that a
// native program carries (its words and drive too).
struct NativeProgram;
bool LoadScriptFile(const std::string& path, std::vector<uint8_t>& image, std::string& error,
                    ScriptFileKind* kind = nullptr, NativeProgram* native = nullptr);

// The source of a script image (marker, lines, end line): each line's bytes as the UTF-8 of
// their code page 437 glyphs, each ended by "\n". BuildScriptImage turns it into the same
// image again, byte for byte.
std::string ScriptImageToSource(std::span<const uint8_t> image);

}  // namespace rt
