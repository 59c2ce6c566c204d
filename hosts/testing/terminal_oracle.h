// For the tests: whether a virtual terminal shows a page as the terminal layer means it,
// cell for cell, in glyphs and in colours. Test support only.
#pragma once

#include <string>

#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_renderer.h"
#include "hosts/testing/terminal_vterm.h"

namespace hosts::testing {

// The first cell of `page` that `vt` shows otherwise than the layer draws it at `depth`,
// described: its glyph, or its colours and attributes against the pen the layer gives the
// cell's look (a blank shows its background alone, so only that counts there); "" where
// every cell of the page is right.
std::string WrongCell(const VirtualTerminal& vt, const ScreenSnapshot& page,
                      const RenderOptions& options, ColourDepth depth);

}  // namespace hosts::testing
