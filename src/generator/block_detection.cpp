#include "generator/block_detection.hpp"

#include <algorithm>
#include <cstring>

#include "generator/pixel_rows.hpp"

namespace tesselink {
namespace {

// One detection pass over a current and a reference picture. Rows are compared as raw 32-bit
// pixels; reads that fall outside the reference go through its checked access, so pictures of
// different sizes fail with the reference's own error.
class BlockDetector {
 public:
  BlockDetector(const PixelImage& current, const PixelImage& reference)
      : current_(current),
        reference_(reference),
        width_(current.Width()),
        height_(current.Height()) {}

  // Runs passes from `gapTolerance` on until one completes.
  DetectionResult Detect(const Rect& searchArea, int gapTolerance, const BlockFoundHook& hook) {
    for (int g = std::clamp(gapTolerance, 0, kMaxGapTolerance);; ++g) {
      DetectionResult result;
      if (RunPass(searchArea, g, hook, result)) return result;
    }
  }

 private:
  // False when the pass was abandoned at its 37th block.
  bool RunPass(const Rect& area, int g, const BlockFoundHook& hook, DetectionResult& result) {
    found_.clear();
    gap_ = std::min(g, kMaxGapTolerance);
    const bool showMarkers = hook && area.left == 0 && area.top == 0;
    int marker = 0;
    const int xBegin = std::max(area.left, 0);
    const int xEnd = std::min(area.right, width_);
    const int yEnd = std::min(area.bottom, height_);
    for (int y = std::max(area.top, 0); y < yEnd; ++y) {
      int x = xBegin;
      while (x < xEnd) {
        x = FirstFreshDifference(y, x, xEnd);
        if (x >= xEnd) break;
        const Rect block = GrowBlock(x, y);
        if (showMarkers) {
          hook(block, marker);
          marker = 1 - marker;
        }
        if (g < kMaxGapTolerance && found_.size() + 1 == kBlockCountThatRestarts) return false;
        found_.push_back(block);
        result.changedArea += static_cast<std::int64_t>(block.Width()) * block.Height();
        ++x;
      }
    }
    result.rectangles = found_;
    return true;
  }

  // The block that starts at (x, y): it spans the columns gained on any of its rows, from
  // row y down to the first row that neither widens it nor has a fresh change inside it.
  Rect GrowBlock(int x, int y) {
    x1_ = x;
    x2_ = x;
    int r = y;
    while (ExtendRow(r)) ++r;
    return Rect{x1_, y, x2_ + 1, r};
  }

  bool ExtendRow(int r) {
    if (r >= height_) return false;
    bool widened = false;
    while (x1_ > 0 && EdgeHit(x1_ - 1, r, -1) && !Inside(x1_ - 1, r)) {
      --x1_;
      widened = true;
    }
    while (x2_ < width_ - 1 && EdgeHit(x2_ + 1, r, +1) && !Inside(x2_ + 1, r)) {
      ++x2_;
      widened = true;
    }
    if (widened) return true;
    return FirstFreshDifference(r, x1_, x2_ + 1) <= x2_;
  }

  // The pixel next to the span differs, or one of the next `gap_` pixels beyond it differs
  // and is not inside a block found so far.
  bool EdgeHit(int edge, int r, int step) {
    if (Differs(edge, r)) return true;
    for (int k = 1; k <= gap_; ++k) {
      const int x = edge + step * k;
      if (x < 0 || x >= width_) break;
      if (Differs(x, r) && !Inside(x, r)) return true;
    }
    return false;
  }

  bool Differs(int x, int y) const {
    if (x >= reference_.Width() || y >= reference_.Height()) {
      return current_.Pixel(x, y) != reference_.Pixel(x, y);
    }
    return !SamePixel(current_.Row(y)[x], reference_.Row(y)[x]);
  }

  // The first x in [from, to) whose pixel differs, or `to`.
  int FirstDifference(int y, int from, int to) const {
    if (from >= to) return to;
    if (y >= reference_.Height()) (void)reference_.Pixel(from, y);  // raises the size error
    const int comparable = std::min(to, reference_.Width());
    const int x = FirstDifferentPixel(current_.Row(y), reference_.Row(y), from, comparable);
    if (x < comparable) return x;
    if (comparable < to) (void)reference_.Pixel(std::max(comparable, from), y);
    return to;
  }

  // The first x in [from, to) whose pixel differs and lies outside the blocks found so far.
  int FirstFreshDifference(int y, int from, int to) const {
    int x = from;
    while (x < to) {
      x = FirstDifference(y, x, to);
      if (x >= to) break;
      const int blockEnd = EndOfCoveringBlock(x, y);
      if (blockEnd < 0) return x;
      x = blockEnd;
    }
    return to;
  }

  bool Inside(int x, int y) const { return EndOfCoveringBlock(x, y) >= 0; }

  // The right edge of a found block that holds (x, y), or -1 when none does.
  int EndOfCoveringBlock(int x, int y) const {
    for (const Rect& r : found_) {
      if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return r.right;
    }
    return -1;
  }

  const PixelImage& current_;
  const PixelImage& reference_;
  const int width_;
  const int height_;
  std::vector<Rect> found_;
  int gap_ = 0;
  int x1_ = 0;
  int x2_ = 0;
};

}  // namespace

bool PixelDiffers(const PixelImage& a, int xa, int ya, const PixelImage& b, int xb, int yb) {
  return a.Pixel(xa, ya) != b.Pixel(xb, yb);
}

bool IsInsideBlocks(int x, int y, const std::vector<Rect>& rectangles) {
  return std::any_of(rectangles.begin(), rectangles.end(), [x, y](const Rect& r) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
  });
}

DetectionResult DetectBlocks(const PixelImage& current, const PixelImage& reference,
                             const Rect& searchArea, int gapTolerance,
                             const BlockFoundHook& onBlockFound) {
  return BlockDetector(current, reference).Detect(searchArea, gapTolerance, onBlockFound);
}

bool ContainsAt(const PixelImage& a, const PixelImage& b, int dx, int dy) {
  if (dx < 0 || dy < 0 || a.Width() + dx > b.Width() || a.Height() + dy > b.Height()) {
    return false;
  }
  for (int y = 0; y < a.Height(); ++y) {
    if (!SamePixels(a.Row(y), b.Row(y + dy) + dx, a.Width())) return false;
  }
  return true;
}

}  // namespace tesselink
