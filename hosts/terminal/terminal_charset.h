// The character set of a terminal that does not take UTF-8: which byte shows each glyph of
// code page 437 (frames, shades and a few symbols from the terminal's line-drawing set
// where terminfo's acsc names them, other glyphs from the locale's single-byte set or as
// the nearest ASCII character; never a byte from 80h to 9Fh, which such a terminal takes
// for a C1 control), and what the bytes it sends from 80h up are. And the question that
// tells a UTF-8 terminal from another where the locale does not say.
#pragma once

#include <locale.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hosts {

struct NarrowCharset {
  struct Glyph {
    char32_t unicode = 0;
    char byte = ' ';            // the byte sent
    bool line_drawing = false;  // sent while the line-drawing set is on (smacs)
  };
  // One entry a code page 437 glyph, sorted by `unicode` for Find.
  std::array<Glyph, 256> glyphs{};
  // What the terminal's bytes 80h to FFh are as typed characters (0: none).
  std::array<char32_t, 128> typed_upper{};

  // The byte for `unicode` (a glyph of code page 437, or a blank); '?' for another.
  const Glyph& Find(char32_t unicode) const;
};

// The set for a terminal with the line-drawing pairs `acsc` (terminfo's; "" for none) and
// the character set of `locale` (LC_CTYPE; nullptr or (locale_t)0 for ASCII only).
NarrowCharset MakeNarrowCharset(std::string_view acsc, locale_t locale);

// True when `locale`'s character set is UTF-8.
bool LocaleIsUtf8(locale_t locale);

// What the terminal's cursor-position answer to ProbeBytes says: true for UTF-8 (the test
// character took one column), false for another set; nothing when `reply` holds no
// answer. The bytes around the answer (keys typed meanwhile) go to `rest`.
std::optional<bool> ReadProbeReply(std::string_view reply, std::string& rest);

// The probe: back to the line's start, a blank and U+00E9 in UTF-8 (C3h A9h: one column in
// a UTF-8 terminal, two printable characters in a single-byte set), then a cursor-position
// request. The answer's column (3 or 4) is no key string's.
inline constexpr char kProbeBytes[] = "\r \xC3\xA9\033[6n";
// Puts the line back as blank as the probe found it.
inline constexpr char kProbeErase[] = "\r   \r";

// Sends the probe to terminal `fd` (in raw mode) and waits up to `timeout_ms` for the
// answer. Keys typed meanwhile go to `typed`. Nothing when no answer came in time.
std::optional<bool> AskTerminalForUtf8(int fd, int timeout_ms, std::string& typed);

}  // namespace hosts
