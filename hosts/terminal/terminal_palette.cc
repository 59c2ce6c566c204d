#include "hosts/terminal/terminal_palette.h"

#include <array>

namespace hosts {

namespace {

// ANSI numbers red first (1 red, 4 blue), the PC blue first (1 blue, 4 red).
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<uint32_t, 16> kXtermBase = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
constexpr std::array<uint32_t, 6> kCubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

constexpr uint32_t Grey(uint32_t v) { return (v << 16) | (v << 8) | v; }

constexpr uint32_t PaletteRgb(int index) {
  if (index < 16) return kXtermBase[static_cast<unsigned>(index)];
  if (index >= 232) return Grey(8 + 10 * static_cast<uint32_t>(index - 232));
  const int cube = index - 16;
  return (kCubeLevels[static_cast<unsigned>(cube / 36)] << 16) |
         (kCubeLevels[static_cast<unsigned>(cube / 6 % 6)] << 8) |
         kCubeLevels[static_cast<unsigned>(cube % 6)];
}

constexpr int64_t Distance(uint32_t a, uint32_t b) {
  int64_t sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int64_t d = static_cast<int64_t>((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Only entries 16 to 255 are searched: the first 16 follow the user's theme.
constexpr int Nearest256(uint32_t rgb) {
  int best = 16;
  for (int i = 17; i < 256; ++i) {
    if (Distance(PaletteRgb(i), rgb) < Distance(PaletteRgb(best), rgb)) best = i;
  }
  return best;
}

constexpr std::array<int, 16> MakeNearestTable() {
  std::array<int, 16> table{};
  for (unsigned i = 0; i < 16; ++i) table[i] = Nearest256(kVgaColours[i]);
  return table;
}

constexpr std::array<int, 16> kNearest256 = MakeNearestTable();
static_assert(kNearest256[6] == 130, "brown is #af5f00, not a yellow");
static_assert(kNearest256[1] == 19 && kNearest256[7] == 248);

// Direct-colour terminfo entries send numbers below 256 (some below 8 or 16) as palette
// indexes, so black and the blues (red and green 0) would come out as themed entries. A
// green of 1, which no eye tells apart, keeps every PC colour a true RGB value.
constexpr int DirectColour(uint32_t rgb) {
  return static_cast<int>(rgb < 0x10000 ? rgb | 0x100 : rgb);
}

}  // namespace

ColourDepth DepthForColours(int colours) {
  if (colours >= 0x1000000) return ColourDepth::kDirect;
  if (colours >= 256) return ColourDepth::k256;
  if (colours >= 16) return ColourDepth::kSixteen;
  if (colours >= 8) return ColourDepth::kEight;
  return ColourDepth::kNone;
}

uint32_t Xterm256Rgb(int index) { return PaletteRgb(index & 0xFF); }

int TerminalColour(int pc, ColourDepth depth) {
  const unsigned c = static_cast<unsigned>(pc) & 15u;
  switch (depth) {
    case ColourDepth::kNone:
      return -1;
    case ColourDepth::kEight:
      return kPcToAnsi[c & 7u];
    case ColourDepth::kSixteen:
      return kPcToAnsi[c & 7u] + static_cast<int>(c & 8u);
    case ColourDepth::k256:
      return kNearest256[c];
    case ColourDepth::kDirect:
      return DirectColour(kVgaColours[c]);
  }
  return -1;
}

}  // namespace hosts
