// How each kind of terminal shows the PC's 16 text colours (pc::kVgaColours): exact RGB on a
// direct-colour terminal, the nearest fixed entry of the 256-colour palette (so a user's
// theme cannot turn brown into yellow), or the terminal's own 16 or 8 colours in PC order.
#pragma once

#include <cstdint>

#include "pc/display_adapter.h"

namespace hosts {

using pc::kVgaColours;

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
