#pragma once

#include "model/drawing.hpp"
#include "model/raster.hpp"

namespace tesselink {

// The smallest rectangle that holds every pixel in which `now` differs from `before` (pictures
// of one size); an empty rectangle (0, 0, 0, 0) when they are equal.
Rect ChangedArea(const PixelImage& now, const PixelImage& before);

}  // namespace tesselink
