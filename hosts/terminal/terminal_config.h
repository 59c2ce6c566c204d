// What the terminal host is told by whoever starts it: how to draw (blink or bright
// backgrounds), whether to ask for mouse reports, the colour depth and the character set
// when they are forced. The terminal layer's own settings, in its own types.
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_renderer.h"

namespace hosts {

// How glyphs are sent. kAuto: UTF-8 where the locale's character set is, or where the
// terminal answers as a UTF-8 one; else the locale's set with the terminal's line-drawing
// set.
enum class CharsetChoice : uint8_t { kAuto, kUtf8, kAscii };

struct TerminalConfig {
  RenderOptions render;
  bool mouse = true;  // ask the terminal for mouse reports
  // With `mouse`: the PC's push-to-move mouse, moved by the pointer's travel (motion
  // reports too); else the pointer is the user's own, placed where the user clicks.
  bool mouse_motion = false;
  std::optional<ColourDepth> depth;  // forced; else terminfo's, or COLORTERM's direct colour
  CharsetChoice charset = CharsetChoice::kUtf8;
  // Standard output takes a dump or recording of the run ("-"): DOS's standard output then
  // stays on the screen even where standard output is redirected.
  bool stdout_taken = false;
};

}  // namespace hosts
