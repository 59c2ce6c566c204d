#include "runtime/core/script_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "pc/cp437.h"
#include "runtime/core/native_program.h"
#include "runtime/core/runtime_state.h"
#include "runtime/core/script_bytes.h"

namespace rt {
namespace {

// Editors on some systems put a byte order mark in front of UTF-8 text. It is not part of
// the first line, so it is dropped rather than reported as a character without a byte.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Where(const std::string& name, std::size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

std::string Where(const std::string& name, std::size_t line, std::size_t column) {
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string CodePointName(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  return hex;
}

// The code page 437 byte of `c`, or nothing with `what` saying why it has none.
std::optional<uint8_t> ScriptByte(char32_t c, std::string& what) {
  if (c == 0) {
    what = "a NUL character (U+0000): a script line cannot hold one";
    return std::nullopt;
  }
  const std::optional<uint8_t> byte = pc::UnicodeToCp437(c);
  if (!byte) {
    // A control character is named only: shown raw, it would act on the user's terminal.
    what = "character " + CodePointName(c);
    if (!pc::IsControlCharacter(c)) {
      what += " (";
      pc::AppendUtf8(what, c);
      what += ")";
    }
    what += " has no code page 437 byte";
  }
  return byte;
}

// Converts one source line to code page 437 bytes written from `out`, which may lie at
// or before the line's own bytes: each character takes at least one byte of the line and
// gives one. False with `what` set and `column` at the character that has no byte.
bool ConvertLine(std::string_view line, uint8_t*& out, std::size_t& column, std::string& what) {
  std::size_t pos = 0;
  for (column = 1; pos < line.size(); ++column) {
    const std::optional<char32_t> c = pc::DecodeUtf8(line, pos);
    if (!c) {
      what = "malformed UTF-8";
      return false;
    }
    const std::optional<uint8_t> byte = ScriptByte(*c, what);
    if (!byte) return false;
    *out++ = *byte;
  }
  return true;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Writes the stored lines of the source `text` from `out`: the lines split at "\n", one "\r"
// before it dropped (a final line end starts no further line), each line's bytes and its
// NUL. `out` may be the bytes of `text` itself or lie before them, as the lines never take
// more room than their text; room for one byte more than `text` is needed, for the NUL of
// a last line without a line end. Editors often leave blank lines at the end of a file;
// behind the end line no line ever runs, so they are left out (and out of the end-line
// test). The number of bytes written, or nothing with `error` set.
std::optional<std::size_t> WriteStoredLines(std::string_view text, const std::string& name,
                                            uint8_t* out, std::string& error) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  uint8_t* const begin = out;
  std::size_t line_number = 0, kept_lines = 0, kept_bytes = 0;
  bool last_is_end = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    ++line_number;
    const bool blank = IsBlankLine(line);
    const bool end_line = IsEndLine(line);
    std::string what;
    std::size_t column = 0;
    if (!ConvertLine(line, out, column, what)) {
      error = Where(name, line_number, column) + what;
      return std::nullopt;
    }
    *out++ = 0;
    if (!blank) {
      kept_lines = line_number;
      kept_bytes = static_cast<std::size_t>(out - begin);
      last_is_end = end_line;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (kept_lines == 0) {
    error = Where(name, 1) + "the script is empty: it needs at least the end line QUIT";
    return std::nullopt;
  }
  if (!last_is_end) {
    error = Where(name, kept_lines) + "the last line is not the end line (a line beginning \"" +
            std::string(kEndLineStart) + "\", such as QUIT)";
    return std::nullopt;
  }
  return kept_bytes;
}

// Makes `bytes`, whose stored lines from the marker's room on are `size` bytes (nothing:
// they could not be written), the image: the marker before them, nothing after. False, and
// `bytes` empty, where there is no size.
bool SealImage(std::optional<std::size_t> size, std::vector<uint8_t>& bytes) {
  if (!size) {
    bytes.clear();
    return false;
  }
  std::copy_n(kScriptMarker, kScriptMarkerSize, bytes.begin());
  bytes.resize(kScriptMarkerSize + *size);
  return true;
}

// A script file as read: the marker's room, the file's `size` bytes and a byte more, so
// that its image can be built where it lies.
struct SourceBuffer {
  std::vector<uint8_t> bytes;
  std::size_t size = 0;
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()) + kScriptMarkerSize, size};
  }
};

// Builds the image of the source in `buffer` in its place and moves it to `image`; false
// with `error` set and `image` empty.
bool BuildImageInPlace(SourceBuffer& buffer, const std::string& name, std::vector<uint8_t>& image,
                       std::string& error) {
  image.clear();
  if (!SealImage(
          WriteStoredLines(buffer.text(), name, buffer.bytes.data() + kScriptMarkerSize, error),
          buffer.bytes)) {
    return false;
  }
  image = std::move(buffer.bytes);
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// What `status` shows other than a regular file, as a refusal names it; empty for one.
std::string NotAFile(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return "";
  if (S_ISDIR(status.st_mode)) return "is a directory";
  if (S_ISFIFO(status.st_mode)) return "is a FIFO";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "is a device";
  if (S_ISSOCK(status.st_mode)) return "is a socket";
  return "is not a regular file";
}

bool RefuseUnlessAFile(const std::string& path, const struct stat& status, std::string& error) {
  const std::string kind = NotAFile(status);
  if (!kind.empty()) error = path + ": " + kind + ", not a script file";
  return kind.empty();
}

// Reads at most kMaxScriptSourceBytes of `path`; false with `error` naming the file. Only a
// regular file is read: a directory, a FIFO, a device or a socket is refused before it is
// opened (a FIFO's open waits for a writer, a device's reads may never end), and what was
// opened is looked at again, as the name may have been given to a FIFO in between; the
// open itself never waits.
bool ReadSource(const std::string& path, SourceBuffer& buffer, std::string& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !RefuseUnlessAFile(path, status, error)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open the script: " + std::strerror(errno);
    return false;
  }
  if (fstat(fd, &status) != 0 || !RefuseUnlessAFile(path, status, error)) {
    if (error.empty()) error = path + ": cannot read the script: " + std::strerror(errno);
    close(fd);
    return false;
  }
  const std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
  if (!file) {
    error = path + ": cannot read the script: " + std::strerror(errno);
    close(fd);
    return false;
  }
  // Read into room for the size the file has (and a byte more, to see its end), which
  // doubles while the file fills it (a file whose size is not known, or that grows), to one
  // byte past the largest script: room for the largest would be filled (its pages touched)
  // for any.
  std::vector<uint8_t>& bytes = buffer.bytes;
  const size_t limit = kMaxScriptSourceBytes + 1;
  const size_t known = static_cast<size_t>(std::max<off_t>(status.st_size, 0));
  size_t used = 0;
  for (size_t room = std::max<size_t>(4096, std::min(known, kMaxScriptSourceBytes) + 1);;
       room *= 2) {
    const size_t want = std::min(room, limit);
    bytes.resize(kScriptMarkerSize + want);
    used += std::fread(bytes.data() + kScriptMarkerSize + used, 1, want - used, file.get());
    if (used < want || want == limit) break;
  }
  buffer.size = used;
  if (std::ferror(file.get())) {
    error = path + ": cannot read the script: " + std::strerror(errno);
    return false;
  }
  if (used > kMaxScriptSourceBytes) {
    error = path + ": the script is too large (more than " + std::to_string(kMaxScriptSourceBytes) +
            " bytes)";
    return false;
  }
  // The room read into holds the byte more (the read ended short of it).
  bytes.resize(kScriptMarkerSize + used + 1);
  return true;
}

}  // namespace

std::vector<uint8_t> ImageOfStoredLines(std::span<const uint8_t> stored_lines) {
  std::vector<uint8_t> image(rt::kScriptMarkerSize + stored_lines.size());
  std::copy_n(rt::kScriptMarker, rt::kScriptMarkerSize, image.begin());
  std::copy(stored_lines.begin(), stored_lines.end(), image.begin() + rt::kScriptMarkerSize);
  return image;
}

bool BuildScriptImage(std::string_view text, const std::string& name_for_errors,
                      std::vector<uint8_t>& image, std::string& error) {
  image.assign(kScriptMarkerSize + text.size() + 1, 0);
  return SealImage(WriteStoredLines(text, name_for_errors, image.data() + kScriptMarkerSize, error),
                   image);
}

bool LoadScriptSource(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  image.clear();
  if (path.empty()) {
    error = "an empty file name names no script";
    return false;
  }
  SourceBuffer buffer;
  return ReadSource(path, buffer, error) && BuildImageInPlace(buffer, path, image, error);
}

bool ScriptFromProgramFile(std::span<const uint8_t> file, const std::string& name_for_errors,
                           std::vector<uint8_t>& image, std::string& error) {
  image.clear();
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  const std::string_view marker(kScriptMarker, kScriptMarkerSize);
  const std::size_t at = bytes.find(marker);
  if (at == std::string_view::npos) {
    error = name_for_errors + ": a DOS program file without a script: no marker \" KoDe:\" in it";
    return false;
  }
  std::size_t line = at + marker.size();
  while (line < bytes.size()) {
    const std::size_t nul = bytes.find('\0', line);
    if (nul == std::string_view::npos) break;
    if (IsEndLine(bytes.substr(line, nul - line))) {
      image.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(nul + 1));
      return true;
    }
    line = nul + 1;
  }
  error = name_for_errors + ": the script behind the marker \" KoDe:\" at offset " +
          std::to_string(at) + " has no end line (a NUL-ended line beginning \"" +
          std::string(kEndLineStart) + "\")";
  return false;
}

bool HasDosProgramHeader(std::span<const uint8_t> file) {
  constexpr std::size_t kFixedHeaderBytes = 28;
  constexpr std::size_t kPageBytes = 512;
  constexpr std::size_t kParagraphBytes = 16;
  if (file.size() < kFixedHeaderBytes || file[0] != 'M' || file[1] != 'Z') return false;
  const auto word = [file](std::size_t at) {
    return static_cast<std::size_t>(file[at] | file[at + 1] << 8);
  };
  const std::size_t last_page = word(2), pages = word(4), header = word(8) * kParagraphBytes;
  if (last_page >= kPageBytes || pages == 0) return false;
  const std::size_t program = (pages - 1) * kPageBytes + (last_page == 0 ? kPageBytes : last_page);
  return header >= kFixedHeaderBytes && header <= file.size() && program >= header;
}

bool LoadScriptFile(const std::string& path, std::vector<uint8_t>& image, std::string& error,
                    ScriptFileKind* kind, NativeProgram* native) {
  image.clear();
  if (kind != nullptr) *kind = ScriptFileKind::kSource;
  if (path.empty()) {
    error = "an empty file name names no script";
    return false;
  }
  NativeProgram carried;
  std::string native_error;
  switch (ReadNativeProgramFile(path, carried, native_error)) {
    case NativeProgramKind::kProgram:
      if (kind != nullptr) *kind = ScriptFileKind::kNativeProgram;
      image = carried.image;
      if (native != nullptr) *native = std::move(carried);
      return true;
    case NativeProgramKind::kPlainRuntime:
      native_error = path + ": an executable that carries no script (scriptrt --program makes one)";
      break;
    case NativeProgramKind::kDamaged:
      if (native_error.empty()) native_error = path + ": a program made by --program, damaged";
      break;
    case NativeProgramKind::kNotElf:
      native_error.clear();
      break;
  }
  SourceBuffer buffer;
  if (!ReadSource(path, buffer, error)) {
    if (!native_error.empty()) error = native_error;
    return false;
  }
  if (!native_error.empty()) {
    // A source's first line may begin with the bytes that mark an executable (7Fh is a
    // glyph): when the file builds as a source, it is one; else the executable's fault.
    if (BuildImageInPlace(buffer, path, image, error)) return true;
    error = native_error;
    return false;
  }
  const std::string_view text = buffer.text();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const bool header = HasDosProgramHeader(bytes);
  const std::string_view marker(kScriptMarker, kScriptMarkerSize);
  if (header && text.find(marker) != std::string_view::npos) {
    if (ScriptFromProgramFile(bytes, path, image, error)) {
      if (kind != nullptr) *kind = ScriptFileKind::kProgramFile;
      return true;
    }
    // Its script has no NUL-ended end line. A source holds no NUL at all, yet its first
    // bytes can read as a DOS program header (SOH and other control characters are text):
    // when the file builds as a source, it is one.
    const std::string program_error = error;
    if (BuildImageInPlace(buffer, path, image, error)) {
      error.clear();
      return true;
    }
    if (kind != nullptr) *kind = ScriptFileKind::kProgramFile;
    error = program_error;
    return false;
  }
  const bool signature = text.starts_with(kDosProgramSignature);
  if (BuildImageInPlace(buffer, path, image, error)) return true;
  if (!signature) return false;
  error = path + ": neither a DOS program file with a script (" +
          (header ? "no marker \" KoDe:\" in it" : "no DOS program header") +
          ") nor a script source (" + error + ")";
  return false;
}

std::string ScriptImageToSource(std::span<const uint8_t> image) {
  std::string source;
  const std::size_t start = std::min(image.size(), kScriptMarkerSize);
  bool line_open = false;
  for (const uint8_t byte : image.subspan(start)) {
    if (byte == 0) {
      source += '\n';
      line_open = false;
    } else {
      pc::AppendUtf8(source, pc::kCp437ToUnicode[byte]);
      line_open = true;
    }
  }
  if (line_open) source += '\n';
  return source;
}

}  // namespace rt
