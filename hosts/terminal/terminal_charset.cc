#include "hosts/terminal/terminal_charset.h"

#include <poll.h>
#include <unistd.h>

#include <langinfo.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "pc/cp437.h"

namespace hosts {

namespace {

// The nearest ASCII character of each code page 437 glyph: 00h to 1Fh, then 7Fh to FFh.
constexpr char kAsciiLow[] = " oo*****#ooo+dd*><|!PS_|^v><L-^v";
constexpr char kAsciiHigh[] =
    "^"                  // 7F
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--%%!<>"   // A0
    "###|++++++|++++++"  // B0 to C0
    "+++-++++++++=+++"   // C1 to D0
    "++++++++++#_||\"a"  // D1 to E0 (DB block, DC to DF halves)
    "BGpSsutFOOd8fen"    // E1
    "=+><()/~o..vn2# ";  // F0
// Each size includes the closing NUL: 32 + 1 and 129 + 1. NearestAscii indexes without a check, so
// a dropped character must fail here.
static_assert(sizeof kAsciiLow == 33 && sizeof kAsciiHigh == 130);

// Both tables leave out 20h to 7Eh, which stand for themselves; 7Fh reads index 0 of the high
// table and FFh index 128.
char NearestAscii(uint8_t byte) {
  if (byte < 0x20) return kAsciiLow[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  return kAsciiHigh[byte - 0x7F];
}

// The VT100 line-drawing character of a glyph: double lines as single ones (the set has
// none), shades as its checkerboard, and its few symbols.
char LineDrawingOf(char32_t c) {
  struct Pair {
    const char32_t* glyphs;
    char vt100;
  };
  static constexpr Pair kPairs[] = {
      {U"─═", 'q'},   {U"│║", 'x'},   {U"┌╔╒╓", 'l'}, {U"┐╗╕╖", 'k'}, {U"└╚╘╙", 'm'},
      {U"┘╝╛╜", 'j'}, {U"├╠╞╟", 't'}, {U"┤╣╡╢", 'u'}, {U"┬╦╤╥", 'w'}, {U"┴╩╧╨", 'v'},
      {U"┼╬╪╫", 'n'}, {U"░▒▓", 'a'},  {U"█", '0'},    {U"°", 'f'},    {U"±", 'g'},
      {U"·∙", '~'},   {U"≤", 'y'},    {U"≥", 'z'},    {U"π", '{'},    {U"£", '}'},
      {U"♦", '`'},    {U"←", ','},    {U"→", '+'},    {U"↓", '.'},    {U"↑", '-'},
  };
  for (const Pair& pair : kPairs) {
    for (const char32_t* g = pair.glyphs; *g != 0; ++g) {
      if (*g == c) return pair.vt100;
    }
  }
  return 0;
}

// Frames, shades and the full block are always the line-drawing set's where it has them;
// the other symbols only where the locale lacks them.
bool IsFrameOrBlock(char32_t c) { return (c >= 0x2500 && c <= 0x259F); }

bool IsC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// The one byte that is `c` in `locale`, if there is one that is no control.
std::optional<char> LocaleByte(char32_t c, locale_t locale) {
  if (locale == nullptr || c < 0xA0) return std::nullopt;
  // wcrtomb converts by the calling thread's locale, so it is switched for this one call and put
  // back before any return.
  const locale_t previous = uselocale(locale);
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
  uselocale(previous);
  // Failure returns (size_t)-1 and a multibyte character more than 1, so both end here: U+00E9
  // takes two bytes in a UTF-8 locale and yields nothing.
  if (n != 1 || IsC1(static_cast<unsigned char>(bytes[0]))) return std::nullopt;
  return bytes[0];
}

}  // namespace

const NarrowCharset::Glyph& NarrowCharset::Find(char32_t unicode) const {
  const auto it = std::ranges::lower_bound(glyphs, unicode, {}, &Glyph::unicode);
  if (it != glyphs.end() && it->unicode == unicode) return *it;
  // Static, because Find returns a reference that must outlive the call.
  static constexpr Glyph kUnknown{0, '?', false};
  return kUnknown;
}

NarrowCharset MakeNarrowCharset(std::string_view acsc, locale_t locale) {
  NarrowCharset set;
  // acsc is a list of pairs, the VT100 character and then the byte this terminal wants for it. The
  // first match wins, and an odd last character is ignored.
  auto acs = [acsc](char vt100) -> char {
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
      if (acsc[i] == vt100) return acsc[i + 1];
    }
    return 0;
  };
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    char32_t c = pc::kCp437ToUnicode[byte];
    NarrowCharset::Glyph glyph{c, NearestAscii(byte), false};
    // Taken before the locale is asked, which could otherwise supply its own no-break space byte
    // for FFh.
    if (b == 0 || b == 0xFF) {
      glyph.byte = ' ';  // blanks
    } else if (c >= 0x20 && c < 0x7F) {
      glyph.byte = static_cast<char>(c);
    } else {
      const char drawn = LineDrawingOf(c) != 0 ? acs(LineDrawingOf(c)) : 0;
      const std::optional<char> local = LocaleByte(c, locale);
      const bool drawn_ok = drawn != 0 && !IsC1(static_cast<unsigned char>(drawn));
      // With xterm's acsc, U+00B0 is drawn as 'f' under the C locale, but a locale that has the
      // degree sign in one byte uses that byte. U+2550 is 'q' under both. With neither source, the
      // ASCII fallback stays.
      if (drawn_ok && (IsFrameOrBlock(c) || !local)) {
        glyph.byte = drawn;
        glyph.line_drawing = true;
      } else if (local) {
        glyph.byte = *local;
      }
    }
    set.glyphs[byte] = glyph;
  }
  std::ranges::sort(set.glyphs, {}, &NarrowCharset::Glyph::unicode);
  if (locale != nullptr) {
    const locale_t previous = uselocale(locale);
    // Starts at A0h, so the entries for 80h to 9Fh stay 0; A0h lands at index 32.
    for (int b = 0xA0; b < 0x100; ++b) {
      const wint_t w = btowc(b);
      if (w != WEOF) set.typed_upper[static_cast<size_t>(b - 0x80)] = static_cast<char32_t>(w);
    }
    uselocale(previous);
  }
  return set;
}

// The codeset is read with the locale in use for the thread: in a static program
// nl_langinfo_l names the C locale's set whatever the locale, and a UTF-8 locale was then
// taken for ASCII (the terminal asked at every start).
bool LocaleIsUtf8(locale_t locale) {
  if (locale == nullptr) return false;
  const locale_t previous = uselocale(locale);
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  uselocale(previous);
  return utf8;
}

// Tries each ESC [ in turn, since keys may precede the answer. In "a\033[A\033[12;4Rb" the first
// has no digits and is passed over; the second gives column 4, so false, with "a\033[Ab" in
// `rest`. Without an answer `rest` is left as it was.
std::optional<bool> ReadProbeReply(std::string_view reply, std::string& rest) {
  for (size_t at = reply.find("\033["); at != std::string_view::npos;
       at = reply.find("\033[", at + 1)) {
    size_t i = at + 2;
    const size_t row_start = i;
    while (i < reply.size() && reply[i] >= '0' && reply[i] <= '9') ++i;
    if (i == row_start || i >= reply.size() || reply[i] != ';') continue;
    const size_t column_start = ++i;
    while (i < reply.size() && reply[i] >= '0' && reply[i] <= '9') ++i;
    // At most four digits, which keeps atoi within range.
    if (i == column_start || i >= reply.size() || reply[i] != 'R' || i - column_start > 4) {
      continue;
    }
    const int column = std::atoi(std::string(reply.substr(column_start, i - column_start)).c_str());
    rest = std::string(reply.substr(0, at)) + std::string(reply.substr(i + 1));
    // The carriage return leads to column 1 and the blank to 2; U+00E9 then ends at 3 as one
    // character, or at 4 as two.
    return column == 3;
  }
  return std::nullopt;
}

std::optional<bool> AskTerminalForUtf8(int fd, int timeout_ms, std::string& typed) {
  const std::string_view probe = kProbeBytes;
  if (write(fd, probe.data(), probe.size()) != static_cast<ssize_t>(probe.size())) {
    return std::nullopt;
  }
  // A fixed deadline: neither keys typed meanwhile nor interrupted calls extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string arrived;
  std::optional<bool> answer;
  while (!answer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Also keeps a negative timeout from poll, which would wait without limit.
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    arrived.append(buffer, static_cast<size_t>(n));
    std::string rest;
    // Parses all that has arrived, since an answer may be split between reads, as "\033[5;" and
    // then "3R".
    answer = ReadProbeReply(arrived, rest);
    if (answer) arrived = std::move(rest);
  }
  const std::string_view erase = kProbeErase;
  if (write(fd, erase.data(), erase.size()) < 0) {
    // The line keeps the probe's two characters; the first frame clears the screen.
  }
  // Appended, so keys already in `typed` stay first. After a timeout this is everything that was
  // read.
  typed += arrived;
  return answer;
}

}  // namespace hosts
