// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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
std::optional<char32_t> DecodeUtf8(const std::string& text, size_t& pos);

}  // namespace pc
