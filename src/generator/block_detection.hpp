#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/drawing.hpp"
#include "model/raster.hpp"

namespace tesselink {

// The rectangles of one detection in the order found, and the sum of their areas (pixels that
// lie in two overlapping rectangles count twice).
struct DetectionResult {
  std::vector<Rect> rectangles;
  std::int64_t changedArea = 0;

  bool operator==(const DetectionResult&) const = default;
};

// The largest gap tolerance; a pass at this tolerance keeps every block it finds.
inline constexpr int kMaxGapTolerance = 9;
// A pass below the largest tolerance that finds this many blocks starts again with a larger one.
inline constexpr int kBlockCountThatRestarts = 37;

// Called for every block a detection finds (also for the block that makes a pass start again),
// with the block's rectangle and the marker (0 or 1) that shows it; markers take turns, 0 first
// in every pass.
using BlockFoundHook = std::function<void(const Rect& block, int marker)>;

// Whether the colour of picture a at (xa, ya) differs from the colour of b at (xb, yb) in any
// channel. Positions outside a picture raise its RasterError.
bool PixelDiffers(const PixelImage& a, int xa, int ya, const PixelImage& b, int xb, int yb);

// Whether (x, y) lies inside one of the rectangles.
bool IsInsideBlocks(int x, int y, const std::vector<Rect>& rectangles);

// Finds rectangles that together hold every pixel of the search area where `current` differs
// from `reference` at the same coordinates. The search area is clipped to `current`; blocks may
// grow beyond it. A pass that finds a 37th block starts again with a gap tolerance one larger,
// up to 9, where the number of blocks is not limited. Reading the reference outside its size
// (pictures of different sizes) raises the reference's RasterError.
DetectionResult DetectBlocks(const PixelImage& current, const PixelImage& reference,
                             const Rect& searchArea, int gapTolerance = 0,
                             const BlockFoundHook& onBlockFound = {});

// Whether picture a equals the part of picture b whose top-left corner is (dx, dy); false when
// that part does not lie wholly inside b.
bool ContainsAt(const PixelImage& a, const PixelImage& b, int dx, int dy);

}  // namespace tesselink
