#pragma once

#include "model/raster.hpp"

namespace tesselink {

// The cursor shapes we draw, in the order of the standard cursor types "Arrow" .. "Help".
enum class CursorShape {
  kArrow,
  kIBeam,
  kHourglass,
  kCrossHair,
  kUpArrow,
  kResizeNwSe,
  kResizeNeSw,
  kResizeEw,
  kResizeNs,
  kMove,
  kNotAllowed,
  kHand,
  kArrowBusy,
  kArrowHelp,
};
inline constexpr int kCursorShapeCount = 14;

// Draws one cursor into a new 64 x 64 picture with straight alpha: a white body with a black
// outline, about 32 x 32, its hot spot on pixel (32, 32) (the tip of the arrows, the centre of
// the I-beam, cross hair, resize and move cursors, the fingertip of the hand).
PixelImage DrawCursorArtwork(CursorShape shape);

// Draws the click mark into a new 24 x 24 picture: a soft-edged orange disc about 18 pixels
// across, centred, transparent around it.
PixelImage DrawClickMarkArtwork();

}  // namespace tesselink
