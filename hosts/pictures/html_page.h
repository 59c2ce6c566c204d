// Screens as small self-contained HTML pages: the 80 x 25 cells as text in the VGA's
// colours, in a monospace font (the VGA font where the reader has it), one line of the page
// for each row; no script and nothing loaded from elsewhere, so a screen can be pasted
// into a web page or a bug report and stays selectable text. Cells look as in the
// pictures (screen_picture.h): blinking cells in their visible phase, mode 7's looks,
// the cursor as a bar of its scan lines.
#pragma once

#include <string>

#include "hosts/pictures/screen_picture.h"

namespace hosts {

// The page of `screen`.
std::string FormatHtmlPage(const ScreenSnapshot& screen, const PictureOptions& options);

}  // namespace hosts
