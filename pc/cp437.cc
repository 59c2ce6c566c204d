/*
 * Translates between UTF-8 text, Unicode code points and code page 437 bytes, and makes text
 * printable in terminal messages. One table of 256 glyphs serves as the reference: a byte indexes
 * it directly, and the way back searches it, then a short list of similar-looking characters. Both
 * string functions walk their input with the same decoder, which steps over a malformed byte one
 * at a time, so that they reach the end of any input. Nothing here keeps state between calls.
 */
#include "pc/cp437.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace pc {

// Row by row, 16 a row. 00h and FFh show as blanks; 01h-1Fh and 7Fh as the glyphs the
// PC's character generator draws for them.
const std::array<char32_t, 256> kCp437ToUnicode = {
    // 00h
    0x0020,
    0x263A,
    0x263B,
    0x2665,
    0x2666,
    0x2663,
    0x2660,
    0x2022,
    0x25D8,
    0x25CB,
    0x25D9,
    0x2642,
    0x2640,
    0x266A,
    0x266B,
    0x263C,
    // 10h
    0x25BA,
    0x25C4,
    0x2195,
    0x203C,
    0x00B6,
    0x00A7,
    0x25AC,
    0x21A8,
    0x2191,
    0x2193,
    0x2192,
    0x2190,
    0x221F,
    0x2194,
    0x25B2,
    0x25BC,
    // 20h-7Eh: ASCII
    0x0020,
    0x0021,
    0x0022,
    0x0023,
    0x0024,
    0x0025,
    0x0026,
    0x0027,
    0x0028,
    0x0029,
    0x002A,
    0x002B,
    0x002C,
    0x002D,
    0x002E,
    0x002F,
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    0x0040,
    0x0041,
    0x0042,
    0x0043,
    0x0044,
    0x0045,
    0x0046,
    0x0047,
    0x0048,
    0x0049,
    0x004A,
    0x004B,
    0x004C,
    0x004D,
    0x004E,
    0x004F,
    0x0050,
    0x0051,
    0x0052,
    0x0053,
    0x0054,
    0x0055,
    0x0056,
    0x0057,
    0x0058,
    0x0059,
    0x005A,
    0x005B,
    0x005C,
    0x005D,
    0x005E,
    0x005F,
    0x0060,
    0x0061,
    0x0062,
    0x0063,
    0x0064,
    0x0065,
    0x0066,
    0x0067,
    0x0068,
    0x0069,
    0x006A,
    0x006B,
    0x006C,
    0x006D,
    0x006E,
    0x006F,
    0x0070,
    0x0071,
    0x0072,
    0x0073,
    0x0074,
    0x0075,
    0x0076,
    0x0077,
    0x0078,
    0x0079,
    0x007A,
    0x007B,
    0x007C,
    0x007D,
    0x007E,
    0x2302,
    // 80h
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    // 90h
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    // A0h
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // B0h
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // C0h
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // D0h
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // E0h
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    // F0h
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

namespace {

// Characters that are commonly typed for a code page 437 glyph they look like.
constexpr std::pair<char32_t, uint8_t> kLookalikes[] = {
    {0x03B2, 0xE1},  // β for ß
    {0x03BC, 0xE6},  // μ for µ
    {0x2126, 0xEA},  // Ω (ohm) for Ω
    {0x2205, 0xED},  // ∅ for φ
    {0x03D5, 0xED},  // ϕ for φ
    {0x2208, 0xEE},  // ∈ for ε
};

}  // namespace

// ASCII is answered before the table is searched, so control codes stay themselves: U+0007 gives
// 07h, as does U+2022, the glyph drawn for that byte. The loop therefore matters for the glyphs of
// 01h-1Fh and for 7Fh up, such as U+263A for 01h and U+2302 for 7Fh.
std::optional<uint8_t> UnicodeToCp437(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  for (size_t b = 0x01; b < kCp437ToUnicode.size(); ++b) {
    if (kCp437ToUnicode[b] == c && (b < 0x20 || b >= 0x7F)) return static_cast<uint8_t>(b);
  }
  // Reached when the table has no exact match, so a lookalike never displaces a real glyph: U+03BC
  // is not in the table and gives E6h, the byte of U+00B5.
  for (const auto& [glyph, byte] : kLookalikes) {
    if (glyph == c) return byte;
  }
  return std::nullopt;
}

// The value is encoded without a check, so the caller must pass a valid code point, not a
// surrogate or one above U+10FFFF. U+2502 becomes E2 94 82: the top four bits go in the lead byte,
// then six bits in each byte after it.
void AppendUtf8(std::string& out, char32_t c) {
  const auto v = static_cast<uint32_t>(c);
  if (v < 0x80) {
    out.push_back(static_cast<char>(v));
    return;
  }
  char bytes[4];
  size_t size = 0;
  const auto put = [&](uint32_t b) { bytes[size++] = static_cast<char>(b); };
  if (v < 0x800) {
    put(0xC0 | (v >> 6));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
  }
  // The last six bits are the same step for each of the longer forms.
  put(0x80 | (v & 0x3F));
  out.append(bytes, size);
}

// On malformed input `pos` still moves by one byte, so a caller's loop goes on.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
  // At the end of the text `pos` stays where it is, so a loop must test the position itself rather
  // than wait for an empty result.
  if (pos >= text.size()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[pos]);
  // Moving on before any check is what makes each later failure consume exactly one byte.
  const size_t start = pos++;
  if (lead < 0x80) return lead;
  int extra = 0;
  uint32_t v = 0;
  // The lead byte's high bits tell how many bytes follow, and its remaining bits start the value.
  // A stray continuation byte (80h-BFh) or a lead from F8h up matches none of these and is
  // malformed.
  if ((lead & 0xE0) == 0xC0)
    extra = 1, v = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0)
    extra = 2, v = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0)
    extra = 3, v = lead & 0x07;
  else
    return std::nullopt;
  // The sequence's last byte, at start + extra, must lie inside the text; this check lets the loop
  // below index without one.
  if (text.size() - start <= static_cast<size_t>(extra)) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(text[start + static_cast<size_t>(i)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    v = (v << 6) | (b & 0x3F);
  }
  // The smallest value that needs each length, indexed by `extra`. It rejects overlong forms: C0
  // AF decodes to 2Fh, which is below 80h and belongs in one byte. Surrogates and values past
  // U+10FFFF are refused as well.
  constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (v < kSmallest[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
  // The whole sequence is consumed once it has proved valid; until then `pos` is just past the
  // lead byte.
  pos = start + 1 + static_cast<size_t>(extra);
  return static_cast<char32_t>(v);
}

// Each character gives one byte, so the result is never longer than `text` and the reservation
// suffices. C3 A9 E2 94 82 becomes 82h B3h. A sequence cut short, E2 94 at the end, gives two
// replacements, because the decoder fails on each byte in turn.
std::string Utf8ToCp437(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {  // ASCII is itself
      out.push_back(text[pos++]);
      continue;
    }
    const std::optional<char32_t> c = DecodeUtf8(text, pos);
    const std::optional<uint8_t> byte = c ? UnicodeToCp437(*c) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : replacement);
  }
  return out;
}

// Tab, carriage return and line feed count as control characters too, so ShowableText writes a
// line break as \x0A and its result stays on one line.
bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

// The result is for reading, not for converting back: a backslash in `text` is not escaped, and
// the stray byte 9Bh and the character U+009B both show as \x9B.
std::string ShowableText(std::string_view text) {
  const std::string bytes(text);
  std::string out;
  char name[16];
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t start = pos;
    const std::optional<char32_t> c = DecodeUtf8(bytes, pos);
    if (!c) {
      // `pos` has already moved on, so the bad byte is the one at `start`.
      std::snprintf(name, sizeof name, "\\x%02X", static_cast<unsigned char>(bytes[start]));
      out += name;
    } else if (IsControlCharacter(*c)) {
      // The longest name is six characters, as in U+202E, since no control character is above
      // U+FEFF; `name` has room for it and the final zero.
      std::snprintf(name, sizeof name, *c < 0x100 ? "\\x%02X" : "U+%04X",
                    static_cast<unsigned>(*c));
      out += name;
    } else {
      // The character's own bytes are copied, from `start` to where the decoder stopped, so valid
      // text comes through unchanged.
      out.append(bytes, start, pos - start);
    }
  }
  return out;
}

}  // namespace pc
