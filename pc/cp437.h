// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The glyph each byte shows on the screen: 01h is ☺, B3h │, DBh █; 00h and FFh are blanks
// (U+0020 and U+00A0), 7Fh ⌂.
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The byte whose glyph is `c`; U+0000 to U+007F map to themselves. Nothing for a character
// that code page 437 lacks. U+00A0 gives FFh; U+0020 gives 20h.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

// UTF-8 for one code point.
void AppendUtf8(std::string& out, char32_t c);

// Decodes one UTF-8 code point at `pos`, advancing it; nothing for malformed input.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos);

// The code page 437 bytes of UTF-8 `text`, as DOS is given the host's words: each
// character becomes its byte (ASCII, control characters included, as itself); a character
// that code page 437 lacks, and each byte that is not UTF-8, becomes `replacement`.
std::string Utf8ToCp437(std::string_view text, char replacement = '?');

// A character that moves or changes what a terminal shows instead of showing a glyph: the
// C0 controls, DEL, the C1 controls, and the invisible format and direction marks (U+200B
// to U+200F, U+2028 to U+202E, U+2060 to U+206F, U+FEFF).
bool IsControlCharacter(char32_t c);

// `text` fit for a message on a terminal: each control character (above) written as its
// name, \x1B for one below U+0100 and U+202E above, and each byte that is not UTF-8 as
// \xNN; everything else as it stands.
std::string ShowableText(std::string_view text);

}  // namespace pc
