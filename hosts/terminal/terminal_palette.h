// The PC's 16 text colours and how each kind of terminal shows them: exact RGB on a
// direct-colour terminal, the nearest fixed entry of the 256-colour palette (so a user's
// theme cannot turn brown into yellow), or the terminal's own 16 or 8 colours in PC order.
#pragma once

#include <array>
#include <cstdint>

namespace hosts {

// The VGA's colours for attribute values 0 to 15, as 0xRRGGBB (6 is brown, AA5500h).
inline constexpr std::array<uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// How many colours the terminal offers, as the renderer uses them.
enum class ColourDepth {
  kNone,     // no colours: attributes only
  kEight,    // the 8 ANSI colours; bright foregrounds by bold, no bright backgrounds
  kSixteen,  // the 16 ANSI colours
  k256,      // the xterm 256-colour palette
  kDirect,   // 24-bit colour numbers 0xRRGGBB
};

// The depth for a terminal that reports `colours` colours (terminfo's colors; 0 or less when it
// has none).
ColourDepth DepthForColours(int colours);

// The RGB value of entry `index` (0 to 255) of the xterm 256-colour palette, taking the
// usual values for the 16 themable entries.
uint32_t Xterm256Rgb(int index);

// The colour number the terminal takes for PC colour `pc` (0 to 15, masked) at `depth`.
// kNone gives -1; kEight gives the dark half of the colour (bold makes it bright).
int TerminalColour(int pc, ColourDepth depth);

}  // namespace hosts
