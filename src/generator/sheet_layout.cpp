#include "generator/sheet_layout.hpp"

#include <algorithm>

#include "model/drawing.hpp"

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
  OccupancyGrid grid(columns > 0 ? columns : blocks.front().Pic.Width());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (beforeBlock) beforeBlock(k);
    TBloc& block = blocks[k];
    if (block.SameAs == kNoSameBlock) {
      FindSomePlaceAndDraw(blocks, grid, k, layout.rowCursor);
      if (block.Pic.Width() == grid.Columns()) layout.rowCursor += block.Pic.Height();
      layout.height = std::max(layout.height, block.PngY + block.Pic.Height());
      continue;
    }
    const TBloc& source = blocks.at(static_cast<std::size_t>(block.SameAs));
    if (block.SameKind == kReusedInside) {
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

std::optional<SheetLayout> LayOutBlocksWithin(BlockList& blocks, int maxSide,
                                              const BlockStepHook& beforeBlock,
                                              const std::function<void()>& checkCancel) {
  if (blocks.empty()) return SheetLayout{};
  const int frameWidth = blocks.front().Pic.Width();
  // No packing is shorter than the pixels it holds spread over the whole width, so widths for
  // which even that is too tall are not tried.
  std::uint64_t pixels = 0;
  for (const TBloc& block : blocks) {
    if (block.SameAs < 0)
      pixels += static_cast<std::uint64_t>(block.Pic.Width()) *
                static_cast<std::uint64_t>(block.Pic.Height());
  }
  const BlockStepHook cancelOnly = [&checkCancel](std::size_t) {
    if (checkCancel) checkCancel();
  };
  for (int multiple = 1; frameWidth > 0 && multiple * frameWidth <= maxSide; ++multiple) {
    const std::uint64_t columns = static_cast<std::uint64_t>(multiple * frameWidth);
    if ((pixels + columns - 1) / columns > static_cast<std::uint64_t>(maxSide)) continue;
    const SheetLayout trial = LayOutBlocks(blocks, cancelOnly, multiple * frameWidth);
    if (trial.height <= maxSide) return LayOutBlocks(blocks, beforeBlock, multiple * frameWidth);
  }
  return std::nullopt;
}

PixelImage DrawTileSheet(const BlockList& blocks, const SheetLayout& layout) {
  PixelImage sheet(layout.width, layout.height);
  for (const TBloc& block : blocks) {
    if (block.SameAs != kNoSameBlock) continue;
    CopyPixels(block.Pic, sheet, 0, 0, block.PngX, block.PngY, block.Pic.Width(),
               block.Pic.Height());
  }
  return sheet;
}

}  // namespace tesselink
