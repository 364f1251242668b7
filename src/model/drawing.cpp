/*
 * Pixel operations on PixelImage pictures: copying, alpha blending, colour-keyed drawing,
 * box-averaged scaling and flood fill. The copy and both drawing functions clip through ClipCopy,
 * which trims a rectangle to lie inside both pictures. The drawing ones reach it through
 * ForEachDrawnRow, which hands each clipped row pair to a per-pixel lambda.
 */
#include "model/drawing.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tesselink {
namespace {

// Clips a copy of width x height from (sx, sy) to (tx, ty) against both pictures.
// Returns false when nothing remains.
bool ClipCopy(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int& sx,
              int& sy, int& tx, int& ty, int& width, int& height) {
  // Skipping negative starts on either side keeps both pictures aligned: sx 0, tx -3, width 10
  // gives sx 3, tx 0, width 7.
  const int skipX = std::max({0, -sx, -tx});
  const int skipY = std::max({0, -sy, -ty});
  sx += skipX;
  tx += skipX;
  width -= skipX;
  sy += skipY;
  ty += skipY;
  height -= skipY;
  // A start past an edge leaves a width of zero or less, which is reported as nothing to copy.
  width = std::min({width, sourceWidth - sx, targetWidth - tx});
  height = std::min({height, sourceHeight - sy, targetHeight - ty});
  return width > 0 && height > 0;
}

std::uint8_t BlendChannel(std::uint8_t src, std::uint8_t dst, unsigned alpha) {
  // Weighted mean rounded to nearest: src 255, dst 0, alpha 128 gives 32767 / 255 = 128.
  return static_cast<std::uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
}

// Calls draw(sourceRow, targetRow, width) for each row of source drawn at (x, y) that lands
// inside target, clipped on every side.
template <typename DrawRow>
void ForEachDrawnRow(PixelImage& target, const PixelImage& source, int x, int y, DrawRow draw) {
  int sx = 0;
  int sy = 0;
  int width = source.Width();
  int height = source.Height();
  if (!ClipCopy(source.Width(), source.Height(), target.Width(), target.Height(), sx, sy, x, y,
                width, height)) {
    return;
  }
  for (int row = 0; row < height; ++row) {
    draw(source.Row(sy + row) + sx, target.Row(y + row) + x, width);
  }
}

}  // namespace

void CopyPixels(const PixelImage& source, PixelImage& target, int sx, int sy, int tx, int ty,
                int width, int height) {
  if (!ClipCopy(source.Width(), source.Height(), target.Width(), target.Height(), sx, sy, tx, ty,
                width, height)) {
    return;
  }
  for (int row = 0; row < height; ++row) {
    std::copy_n(source.Row(sy + row) + sx, width, target.Row(ty + row) + tx);
  }
}

void DrawOver(PixelImage& target, const PixelImage& source, int x, int y) {
  ForEachDrawnRow(target, source, x, y, [](const Colour* from, Colour* to, int width) {
    for (int col = 0; col < width; ++col) {
      const Colour s = from[col];
      if (s.a == 0) continue;
      Colour& d = to[col];
      if (s.a == 255) {
        d = s;
        continue;
      }
      d.r = BlendChannel(s.r, d.r, s.a);
      d.g = BlendChannel(s.g, d.g, s.a);
      d.b = BlendChannel(s.b, d.b, s.a);
      // Source-over alpha: s.a 128 over d.a 255 gives 128 + 127 = 255.
      d.a = static_cast<std::uint8_t>(s.a + (d.a * (255 - s.a) + 127) / 255);
    }
  });
}

void DrawWithTransparentKey(PixelImage& target, const PixelImage& source, int x, int y,
                            Colour key) {
  ForEachDrawnRow(target, source, x, y, [key](const Colour* from, Colour* to, int width) {
    for (int col = 0; col < width; ++col) {
      if (from[col].SameRgb(key)) continue;
      to[col] = Colour{from[col].r, from[col].g, from[col].b, 255};
    }
  });
}

void StretchDraw(PixelImage& target, const Rect& into, const PixelImage& source) {
  if (into.Width() <= 0 || into.Height() <= 0 || source.Empty()) return;
  // The 64-bit sizes keep ty * sh and tx * sw from overflowing.
  const std::int64_t sw = source.Width();
  const std::int64_t sh = source.Height();
  const std::int64_t tw = into.Width();
  const std::int64_t th = into.Height();
  for (std::int64_t ty = 0; ty < th; ++ty) {
    const int y = into.top + static_cast<int>(ty);
    if (y < 0 || y >= target.Height()) continue;
    const std::int64_t y0 = ty * sh / th;
    // Each target row covers source rows [y0, y1), always at least one: shrinking 10 rows into 4
    // gives 0-2, 2-5, 5-7, 7-10, while enlarging 2 into 5 repeats row 0 for ty 0 to 2 and row 1
    // for ty 3 and 4.
    const std::int64_t y1 = std::max(y0 + 1, (ty + 1) * sh / th);
    for (std::int64_t tx = 0; tx < tw; ++tx) {
      const int x = into.left + static_cast<int>(tx);
      if (x < 0 || x >= target.Width()) continue;
      const std::int64_t x0 = tx * sw / tw;
      const std::int64_t x1 = std::max(x0 + 1, (tx + 1) * sw / tw);
      std::uint64_t r = 0, g = 0, b = 0, a = 0;
      for (std::int64_t sy = y0; sy < y1; ++sy) {
        const Colour* row = source.Row(static_cast<int>(sy));
        for (std::int64_t sx = x0; sx < x1; ++sx) {
          r += row[sx].r;
          g += row[sx].g;
          b += row[sx].b;
          a += row[sx].a;
        }
      }
      // n is never zero, and adding n / 2 rounds each average to nearest.
      const std::uint64_t n = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
      target.Row(y)[x] = Colour{
          static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
          static_cast<std::uint8_t>((b + n / 2) / n), static_cast<std::uint8_t>((a + n / 2) / n)};
    }
  }
}

void FloodFill(PixelImage& image, int x, int y, Colour area, Colour fill) {
  // When area equals fill, a filled pixel would still match area and the fill would never end, so
  // that case returns at once.
  if (!image.Contains(x, y) || image.Row(y)[x] != area || area == fill) return;
  // Scan-line fill with an explicit stack: no recursion depth to run out of.
  std::vector<std::pair<int, int>> pending{{x, y}};
  while (!pending.empty()) {
    auto [px, py] = pending.back();
    pending.pop_back();
    Colour* row = image.Row(py);
    // A pixel pushed earlier may since have been painted by another span.
    if (row[px] != area) continue;
    int left = px;
    while (left > 0 && row[left - 1] == area) --left;
    int right = px;
    while (right + 1 < image.Width() && row[right + 1] == area) ++right;
    for (int i = left; i <= right; ++i) row[i] = fill;
    for (const int ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= image.Height()) continue;
      const Colour* next = image.Row(ny);
      for (int i = left; i <= right; ++i) {
        // Only the first pixel of each run of area colour in the neighbouring row is pushed; a run
        // that reaches past left is pushed at left and widened leftward when popped.
        if (next[i] == area && (i == left || next[i - 1] != area)) pending.emplace_back(i, ny);
      }
    }
  }
}

}  // namespace tesselink
