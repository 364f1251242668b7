/*
 * Gives each block its place in the tile sheet, in list order, through an occupancy grid. Blocks
 * that reuse an earlier block copy its place instead of taking space, so FindReusedBlocks must
 * have set SameAs first.
 */
#include "generator/sheet_layout.hpp"

#include <algorithm>

namespace tesselink {

void FindSomePlaceAndDraw(BlockList& blocks, OccupancyGrid& grid, std::size_t k,
                          std::int32_t& rowCursor, int width, int height) {
  TBloc& block = blocks.at(k);
  const int w = width == 0 ? block.Pic.Width() : width;
  const int h = height == 0 ? block.Pic.Height() : height;
  for (;; ++rowCursor) {
    if (grid.Rows() < rowCursor + h) {
      block.PngX = 0;
      block.PngY = grid.Rows();
      grid.AddRows(h, w);
      return;
    }
    const int x = grid.FirstFreeColumn(rowCursor, w, h);
    if (x >= 0) {
      grid.Take(x, rowCursor, w, h);
      block.PngX = x;
      block.PngY = rowCursor;
      return;
    }
  }
}

SheetLayout LayOutBlocks(BlockList& blocks, const BlockStepHook& beforeBlock, int columns) {
  SheetLayout layout;
  if (blocks.empty()) return layout;
  // With columns 0, the grid is as wide as block 0's picture.
  OccupancyGrid grid(columns > 0 ? columns : blocks.front().Pic.Width());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (beforeBlock) beforeBlock(k);
    TBloc& block = blocks[k];
    if (block.SameAs == kNoSameBlock) {
      FindSomePlaceAndDraw(blocks, grid, k, layout.rowCursor);
      // A block as wide as the grid leaves its rows without room, so the cursor skips them and
      // later searches start below.
      if (block.Pic.Width() == grid.Columns()) layout.rowCursor += block.Pic.Height();
      layout.height = std::max(layout.height, block.PngY + block.Pic.Height());
      continue;
    }
    const TBloc& source = blocks.at(static_cast<std::size_t>(block.SameAs));
    if (block.SameKind == kReusedInside) {
      // For kind 1, the block's offset inside the source picture carries over; e.g. source at
      // sheet x 0 with Left 10 and block Left 25 gives PngX 15.
      block.PngX = source.PngX + (block.Left - source.Left);
      block.PngY = source.PngY + (block.Top - source.Top);
    } else {
      block.PngX = source.PngX;
      block.PngY = source.PngY;
    }
  }
  layout.width = grid.Columns();
  return layout;
}

}  // namespace tesselink
