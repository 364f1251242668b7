#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "generator/bloc.hpp"
#include "generator/block_detection.hpp"
#include "model/drawing.hpp"
#include "model/raster.hpp"

namespace tesselink {

// Where one output frame stands in the recording.
struct OutputFrameStep {
  OutputFrameStep() = default;
  OutputFrameStep(std::int32_t f, int i, int j = 0, Rect span = {})
      : frame(f), captured(i), subStep(j), cursorSpan(span) {}

  std::int32_t frame = 0;  // output frame index f
  int captured = 0;        // captured frame index i
  int subStep = 0;         // sub-step index j, 0 for the captured frame itself
  // For sub-steps: the box that covers the cursor boxes of captured frames i and i + 1.
  Rect cursorSpan;
};

// More rectangles than this in one output frame become their bounding rectangle.
inline constexpr std::size_t kMostRectanglesPerFrame = 80;

// The changes of one output frame before they become blocks.
struct FrameChanges {
  std::vector<Rect> rectangles;
  std::int64_t changedArea = 0;
  // List position of the earlier full-size block that is drawn first, if one saves enough.
  std::optional<std::size_t> baseBlock;
};

// The box that covers two 64 x 64 cursor boxes with these top-left corners (ending at the edge
// of the 32-bit range where a box would end beyond it).
Rect CursorSpan(int x1, int y1, int x2, int y2);

// Detects what changed against the previous output frame (the whole picture for frame 0) and,
// for a heavy change in a captured frame, looks for a base block that leaves less to store.
FrameChanges FindFrameChanges(const BlockList& blocks, const PixelImage& picture,
                              const PixelImage& previous, const OutputFrameStep& step,
                              const BlockFoundHook& onBlockFound = {});

// Replaces more than 80 rectangles by one that covers them all (clamped as the picture's size).
void MergeManyRectangles(FrameChanges& changes, int width, int height);

// Inserts a block at the first position whose block is not larger; among equal areas the
// newer block thus stands first. Returns its position.
std::size_t InsertBlock(BlockList& blocks, TBloc block);

// Adds the frame to the base block's frames and turns every rectangle into a block cut from
// the picture.
void AddChangeBlocks(BlockList& blocks, const PixelImage& picture, const FrameChanges& changes,
                     std::int32_t frame);

}  // namespace tesselink
