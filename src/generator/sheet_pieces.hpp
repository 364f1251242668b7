#pragma once

#include <cstddef>
#include <vector>

#include "generator/bloc.hpp"
#include "generator/reuse_pass.hpp"
#include "generator/sheet_layout.hpp"
#include "model/raster.hpp"

namespace tesselink {

// The largest side of a tile sheet piece. Phones decode pictures and draw from them only up to
// a size: many Android GPUs take textures of at most 4,096 pixels a side, and iOS limits a
// canvas to 16.7 megapixels (4,096 x 4,096). A sheet larger than this on a side is written as
// several pieces, each at most this size.
inline constexpr int kSheetPieceSide = 4096;

// One rectangle of a block's pixels in the tile sheet: a whole block, or a part of one that was
// split because it is larger than a piece, or that reuses pixels split over several pieces.
struct SheetTile {
  int piece = 0;  // counted from 0
  int sheetX = 0;
  int sheetY = 0;
  int width = 0;
  int height = 0;
  // Where the rectangle lies in the block's picture.
  int offsetX = 0;
  int offsetY = 0;

  bool operator==(const SheetTile&) const = default;
};

struct PieceSize {
  int width = 0;
  int height = 0;

  bool operator==(const PieceSize&) const = default;
};

// Where the pixels of every block lie: the size of each piece, and each block's tiles (one list
// per block, in block list order; a block that reuses pixels gets the tiles of the part it
// reuses).
struct SheetPieces {
  std::vector<PieceSize> pieces;
  std::vector<std::vector<SheetTile>> tiles;
};

// A sheet in one piece as LayOutBlocks made it: one tile per block, at its PngX and PngY.
SheetPieces OnePiece(const BlockList& blocks, const SheetLayout& layout);

// Lays out the blocks in pieces of at most `side` x `side` pixels, in the order the animation
// needs them: a block's pixels go in with the first output frame that draws them (its own, or
// that of a block that reuses them), so that a player can show the first frames from the first
// piece and decode the others ahead of the playhead. The first piece holds what the first frame
// needs and nothing else, so that it comes quickly. A block wider or taller than `side` is split
// into tiles of at most `side` x `side`; so any recording fits, however large or long. Within a
// piece, tiles are packed as LayOutBlocks packs blocks: one free place after the other, from a
// row cursor that only moves down. `beforeBlock` is called before each block with its position
// in the list and may raise to stop. The blocks' PngX and PngY are not used.
SheetPieces LayOutPieces(const BlockList& blocks, int side, const BlockStepHook& beforeBlock = {});

// The picture of one piece: the tiles of the blocks that have pixels of their own, copied from
// their pictures. Pixels that no tile covers are black.
PixelImage DrawSheetPiece(const BlockList& blocks, const SheetPieces& layout, int piece);

}  // namespace tesselink
