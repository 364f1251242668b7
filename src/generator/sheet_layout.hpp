#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/bloc.hpp"
#include "generator/occupancy_grid.hpp"
#include "generator/reuse_pass.hpp"

namespace tesselink {

// Reserves a place for block k in the grid and sets its PngX and PngY. A width or height of 0
// stands for the size of the block's picture. The search starts at the row cursor and never
// goes above it; every row that has no room moves the cursor down for good. When the grid has
// too few rows left, the block opens a new strip at the left edge, below everything.
void FindSomePlaceAndDraw(BlockList& blocks, OccupancyGrid& grid, std::size_t k,
                          std::int32_t& rowCursor, int width = 0, int height = 0);

// Size of the tile sheet after the layout pass.
struct SheetLayout {
  int width = 0;
  int height = 0;
  std::int32_t rowCursor = 0;
};

// Gives every block its place in the tile sheet, in list order: blocks that reuse an earlier
// block take their place from it, the others get one of their own. `beforeBlock` is called
// before each block and may raise to stop. The grid has `columns` columns; 0 stands for the
// width of block 0's picture.
SheetLayout LayOutBlocks(BlockList& blocks, const BlockStepHook& beforeBlock = {}, int columns = 0);

}  // namespace tesselink
