#pragma once

#include "model/raster.hpp"

namespace tesselink {

// The colour of a cursor picture that is left out when it is drawn ($FAFAFA).
inline constexpr Colour kTransparentKeyColour = Opaque(250, 250, 250);

// Rectangle with exclusive right and bottom edges.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// Copies a width x height rectangle of source at (sx, sy) to target at (tx, ty) unchanged,
// skipping every pixel whose source or target position lies outside its picture.
void CopyPixels(const PixelImage& source, PixelImage& target, int sx, int sy, int tx, int ty,
                int width, int height);

// Blends source over target with its top-left corner at (x, y), by the source's alpha.
void DrawOver(PixelImage& target, const PixelImage& source, int x, int y);

// Copies source onto target at (x, y) as opaque pixels, leaving out pixels of the key colour
// (compared on red, green and blue).
void DrawWithTransparentKey(PixelImage& target, const PixelImage& source, int x, int y,
                            Colour key = kTransparentKeyColour);

// Scales source into the rectangle of target (thumbnails); averages the source pixels that
// each target pixel covers when shrinking.
void StretchDraw(PixelImage& target, const Rect& into, const PixelImage& source);

// Repaints the 4-connected area around (x, y) whose pixels have the colour `area` with `fill`.
// Nothing happens when the start pixel does not have that colour.
void FloodFill(PixelImage& image, int x, int y, Colour area, Colour fill);

}  // namespace tesselink
