// The banner commands: '4' draws a line of large letters at once, '2' scrolls them in from
// the right through a band of the screen (a marquee).
#pragma once

#include "runtime/core/runtime_state.h"

namespace rt {

// '4' row, column (FFh centres), font number, text: assembles the text in the
// BannerWorkArea and hands every row that is not blank to WriteText. Leaves variables B and
// C, DrawRow, BannerFont (the base font), ShadowFlag and the shadow attributes as the
// design gives them; draws nothing for a font the program lacks or an empty text.
void BannerCommand(RuntimeState& rt);

// '2' row, column (FFh centres), band width, font number, text: scrolls the text in, one
// column a step, paced by the vertical retrace (colour) or the DOS clock (monochrome).
// The band is clipped to the screen; no cell outside it is read or written.
void MarqueeCommand(RuntimeState& rt);

}  // namespace rt
