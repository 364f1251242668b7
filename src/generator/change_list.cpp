/*
 * Turns each output frame into changed rectangles and then into blocks held in a list sorted by
 * decreasing area. FindFrameChanges compares the picture with the previous output frame and, for a
 * heavy change in a captured frame, also with earlier full-size blocks. MergeManyRectangles
 * collapses too many rectangles into one. AddChangeBlocks then cuts the blocks and places each
 * with InsertBlock. The baseBlock that FindFrameChanges returns is a list position, so it only
 * holds until blocks are inserted into that list.
 */
#include "generator/change_list.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/screenshot.hpp"

namespace tesselink {

// Takes the smaller corner and ends one box size past the larger one; with the 64 pixel box, (10,
// 20) and (5, 30) give {5, 20, 74, 94}.
Rect CursorSpan(int x1, int y1, int x2, int y2) {
  // A box at the far end of the 32-bit range ends beyond it; it ends at its edge instead,
  // which is as far outside every picture.
  const auto end = [](int from) {
    // The sum is formed in 64 bits so that a corner near the top of the int range cannot overflow;
    // a corner at INT_MAX - 10 ends at INT_MAX.
    return static_cast<int>(std::min<std::int64_t>(std::numeric_limits<int>::max(),
                                                   std::int64_t{from} + kCursorBoxSize));
  };
  return Rect{std::min(x1, x2), std::min(y1, y2), end(std::max(x1, x2)), end(std::max(y1, y2))};
}

FrameChanges FindFrameChanges(const BlockList& blocks, const PixelImage& picture,
                              const PixelImage& previous, const OutputFrameStep& step,
                              const BlockFoundHook& onBlockFound) {
  const int w = picture.Width();
  const int h = picture.Height();
  FrameChanges changes;
  // The first output frame has nothing to compare against, so the whole picture is one rectangle.
  if (step.frame == 0) {
    changes.rectangles.push_back(Rect{0, 0, w, h});
    changes.changedArea = static_cast<std::int64_t>(w) * h;
    return changes;
  }
  const Rect whole{0, 0, w, h};
  // A sub-step only searches the box the cursor moves through; a captured frame searches the whole
  // picture.
  const Rect area = step.subStep == 0 ? whole : step.cursorSpan;
  DetectionResult best = DetectBlocks(picture, previous, area, 0, onBlockFound);

  // A heavy change may be cheaper against an earlier full-size picture: the screen went back
  // to a state it had before. A candidate must save more than a 36th of the picture.
  const std::int64_t pictureArea = static_cast<std::int64_t>(w) * h;
  // Only captured frames whose change covers more than an eighth of the picture look for a base;
  // for 640 x 480 that is more than 38,400 pixels.
  if (step.subStep == 0 && best.changedArea > pictureArea / 8 && !blocks.empty()) {
    const int fullWidth = blocks.front().Pic.Width();
    const int fullHeight = blocks.front().Pic.Height();
    // The list is sorted by decreasing area, so full-size blocks stand at its front; the loop
    // stops at the first block of another size and never looks past the captured frame's index.
    for (std::size_t z = 0; z < blocks.size() && z < static_cast<std::size_t>(step.captured); ++z) {
      const PixelImage& candidate = blocks[z].Pic;
      if (candidate.Width() != fullWidth || candidate.Height() != fullHeight) break;
      // The hook also sees the blocks of every candidate detection, not only of the one kept.
      DetectionResult against = DetectBlocks(picture, candidate, whole, 0, onBlockFound);
      // Each candidate must beat the best so far, not only the plain detection; for 640 x 480 it
      // must be more than 8,533 pixels smaller, and on a tie the earlier block stays.
      if (against.changedArea + pictureArea / 36 < best.changedArea) {
        best = std::move(against);
        changes.baseBlock = z;
      }
    }
  }
  changes.rectangles = std::move(best.rectangles);
  changes.changedArea = best.changedArea;
  return changes;
}

// With 80 or fewer rectangles nothing changes; the 81st makes the list one bounding rectangle,
// which starts from the picture's far corner and its origin.
void MergeManyRectangles(FrameChanges& changes, int width, int height) {
  if (changes.rectangles.size() <= kMostRectanglesPerFrame) return;
  Rect bounds{width, height, 0, 0};
  for (const Rect& r : changes.rectangles) {
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  changes.rectangles.assign(1, bounds);
}

std::size_t InsertBlock(BlockList& blocks, TBloc block) {
  const std::int64_t area = block.Area();
  // With areas [100, 50, 50, 20], a block of area 50 is found at position 1, ahead of both
  // existing 50s.
  const auto at = std::find_if(blocks.begin(), blocks.end(),
                               [area](const TBloc& b) { return b.Area() <= area; });
  // The position is taken before the insert, which invalidates the iterator.
  const auto position = at - blocks.begin();
  blocks.insert(at, std::move(block));
  return static_cast<std::size_t>(position);
}

void AddChangeBlocks(BlockList& blocks, const PixelImage& picture, const FrameChanges& changes,
                     std::int32_t frame) {
  // The base block gets the frame before any new block is inserted, so its position is still the
  // one FindFrameChanges found; a stale position makes at() throw.
  if (changes.baseBlock) blocks.at(*changes.baseBlock).ShowAt.push_back(frame);
  for (const Rect& r : changes.rectangles) {
    TBloc block;
    block.Pic = picture.Crop(r.left, r.top, r.Width(), r.Height());
    for (Colour& c : block.Pic.Pixels()) c.a = 255;  // block pictures carry no alpha
    block.ShowAt = {frame};
    block.Left = r.left;
    block.Top = r.top;
    block.Right = r.right;
    block.Bottom = r.bottom;
    InsertBlock(blocks, std::move(block));
  }
}

}  // namespace tesselink
