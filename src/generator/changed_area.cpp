/*
 * Finds the bounding box of the differing pixels row by row: FirstDifferentPixel gives each row's
 * first difference, and a backward scan gives its last. Rows run top to bottom, so the last
 * changed row sets the bottom. `before` is read with now's width and height.
 */
#include "generator/changed_area.hpp"

#include <algorithm>

#include "generator/pixel_rows.hpp"

namespace tesselink {

Rect ChangedArea(const PixelImage& now, const PixelImage& before) {
  Rect area{now.Width(), now.Height(), 0, 0};
  for (int y = 0; y < now.Height(); ++y) {
    const Colour* a = now.Row(y);
    const Colour* b = before.Row(y);
    const int first = FirstDifferentPixel(a, b, 0, now.Width());
    if (first == now.Width()) continue;
    int last = now.Width() - 1;
    while (SamePixel(a[last], b[last])) --last;
    area.left = std::min(area.left, first);
    area.right = std::max(area.right, last + 1);
    area.top = std::min(area.top, y);
    area.bottom = y + 1;
  }
  if (area.right <= area.left) return Rect{};
  return area;
}

}  // namespace tesselink
