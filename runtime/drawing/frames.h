// The frame command '5': box outlines in four character sets with an optional drop shadow,
// exploding boxes that grow out of their centre, outlines merged with the line characters
// already on the screen, fills with a repeated text, and recolouring of a rectangle. Every
// row goes through WriteText, so frames are placed in and clipped to the current window.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_state.h"

namespace rt {

// The sub-letters of '5'; any other draws a plain frame, as kFramePlain does.
inline constexpr uint8_t kFramePlain = 'A';
inline constexpr uint8_t kFrameLarger = 'B';  // two cells wider and two rows taller
inline constexpr uint8_t kFrameRecolour = 'C';
inline constexpr uint8_t kFrameMerged = 'D';
inline constexpr uint8_t kFrameExploding = 'E';
inline constexpr uint8_t kFrameFill = 'F';
inline constexpr uint8_t kFrameSubLetters[] = {kFramePlain,  kFrameLarger,    kFrameRecolour,
                                               kFrameMerged, kFrameExploding, kFrameFill};

// '5' sub-letter row, column, width, height, style (or recolour selector, or fill text).
// A: plain frame (any sub-letter but B to F too); B: two cells wider and two rows taller;
// C: recolour the rectangle; D: merged with the lines on the screen; E: exploding; F: fill.
// Never fails. A frame of width or height 0 draws nothing; rows below the window are not
// drawn; the shadow is clipped to the window; an exploding frame narrower or lower than 2
// cannot grow and is drawn once at its full size.
void FrameCommand(RuntimeState& rt);

// One step of an exploding frame of width W (2 to 255) and height H (2 to 255): the step of
// width k (k = 2, 4, ... for even W, 3, 5, ... for odd W) is `width` x `height`, placed
// `column_offset` cells right of and `row_offset` rows below the full frame's corner.
struct ExplodingStep {
  uint8_t width;
  uint8_t height;
  int column_offset;
  int row_offset;
};
ExplodingStep ExplodingStepAt(int full_width, int full_height, int k);

}  // namespace rt
