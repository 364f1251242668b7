#include "generator/sheet_pieces.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "generator/occupancy_grid.hpp"
#include "model/drawing.hpp"

namespace tesselink {
namespace {

constexpr std::int32_t kNeverShown = std::numeric_limits<std::int32_t>::max();

// Where a block's pixels come from: the block that has them in its own picture (itself, when
// it reuses nothing), and where the block's picture lies in that one.
struct Owner {
  std::size_t block = 0;
  int x = 0;
  int y = 0;
};

std::vector<Owner> Owners(const BlockList& blocks) {
  std::vector<Owner> owners(blocks.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const TBloc& block = blocks[k];
    if (block.SameAs == kNoSameBlock) {
      owners[k] = {k, 0, 0};
      continue;
    }
    if (block.SameAs < 0 || static_cast<std::size_t>(block.SameAs) >= k) {
      throw std::invalid_argument("Block " + std::to_string(k) + " reuses block " +
                                  std::to_string(block.SameAs) + ", which is not before it");
    }
    const TBloc& source = blocks[static_cast<std::size_t>(block.SameAs)];
    const Owner& from = owners[static_cast<std::size_t>(block.SameAs)];
    owners[k] = from;
    if (block.SameKind == kReusedInside) {
      owners[k].x += block.Left - source.Left;
      owners[k].y += block.Top - source.Top;
    }
  }
  return owners;
}

// A rectangle of a block's own pixels, waiting for its place.
struct PendingTile {
  std::size_t block = 0;
  int offsetX = 0;
  int offsetY = 0;
  int width = 0;
  int height = 0;
  std::int32_t neededAt = kNeverShown;
};

// The tiles of the blocks that have pixels of their own, in the order they go into the sheet:
// by the first output frame that draws their pixels, then in block list order (largest first,
// which packs best), each block cut into tiles of at most side x side, row by row.
std::vector<PendingTile> TilesInOrder(const BlockList& blocks, const std::vector<Owner>& owners,
                                      int side) {
  std::vector<std::int32_t> neededAt(blocks.size(), kNeverShown);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (blocks[k].ShowAt.empty()) continue;
    std::int32_t& needed = neededAt[owners[k].block];
    needed = std::min(needed, blocks[k].ShowAt.front());
  }
  std::vector<PendingTile> tiles;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (blocks[k].SameAs != kNoSameBlock) continue;
    const int width = blocks[k].Pic.Width();
    const int height = blocks[k].Pic.Height();
    for (int y = 0; y < height; y += side) {
      for (int x = 0; x < width; x += side) {
        tiles.push_back(
            {k, x, y, std::min(side, width - x), std::min(side, height - y), neededAt[k]});
      }
    }
  }
  std::stable_sort(tiles.begin(), tiles.end(), [](const PendingTile& a, const PendingTile& b) {
    return a.neededAt < b.neededAt;
  });
  return tiles;
}

// The first free place for a width x height rectangle from the row cursor down, as
// FindSomePlaceAndDraw searches, in a grid that may not grow beyond `side` rows. Every row
// without room moves the cursor down for good. False when the rectangle would need rows beyond
// that: the piece is full.
bool PlaceInPiece(OccupancyGrid& grid, int& cursor, int width, int height, int side, int& x,
                  int& y) {
  for (;; ++cursor) {
    if (grid.Rows() < cursor + height) {
      if (grid.Rows() + height > side) return false;
      x = 0;
      y = grid.Rows();
      grid.AddRows(height, width);
      return true;
    }
    const int found = grid.FirstFreeColumn(cursor, width, height);
    if (found >= 0) {
      grid.Take(found, cursor, width, height);
      x = found;
      y = cursor;
      return true;
    }
  }
}

// Pieces are a whole number of frames wide when frames are narrower than a piece: the
// full-frame blocks of a recording then fill a piece's width without waste.
int PieceColumns(const BlockList& blocks, const std::vector<PendingTile>& tiles, int side) {
  const int frameWidth = std::max(1, blocks.front().Pic.Width());
  int columns = frameWidth >= side ? side : frameWidth * (side / frameWidth);
  for (const PendingTile& tile : tiles) columns = std::max(columns, tile.width);
  return columns;
}

}  // namespace

SheetPieces OnePiece(const BlockList& blocks, const SheetLayout& layout) {
  SheetPieces out;
  out.pieces.push_back({layout.width, layout.height});
  out.tiles.reserve(blocks.size());
  for (const TBloc& block : blocks) {
    out.tiles.push_back({{0, block.PngX, block.PngY, block.Pic.Width(), block.Pic.Height(), 0, 0}});
  }
  return out;
}

SheetPieces LayOutPieces(const BlockList& blocks, int side, const BlockStepHook& beforeBlock) {
  if (side <= 0) throw std::invalid_argument("Invalid sheet piece side " + std::to_string(side));
  SheetPieces out;
  out.tiles.resize(blocks.size());
  if (blocks.empty()) return out;
  const std::vector<Owner> owners = Owners(blocks);
  const std::vector<PendingTile> tiles = TilesInOrder(blocks, owners, side);
  const int columns = PieceColumns(blocks, tiles, side);

  OccupancyGrid grid(columns, 0);
  int cursor = 0;
  PieceSize size;
  bool empty = true;
  std::size_t lastBlock = blocks.size();
  for (const PendingTile& tile : tiles) {
    if (tile.block != lastBlock && beforeBlock) beforeBlock(tile.block);
    lastBlock = tile.block;
    int x = 0;
    int y = 0;
    // The first piece ends with what the first frame needs.
    const bool firstFrameDone = out.pieces.empty() && tile.neededAt > 0;
    if (!empty &&
        (firstFrameDone || !PlaceInPiece(grid, cursor, tile.width, tile.height, side, x, y))) {
      out.pieces.push_back(size);
      grid = OccupancyGrid(columns, 0);
      cursor = 0;
      size = PieceSize{};
      empty = true;
    }
    if (empty && !PlaceInPiece(grid, cursor, tile.width, tile.height, side, x, y)) {
      throw std::logic_error("A tile does not fit in an empty sheet piece");
    }
    empty = false;
    out.tiles[tile.block].push_back({static_cast<int>(out.pieces.size()), x, y, tile.width,
                                     tile.height, tile.offsetX, tile.offsetY});
    size.width = std::max(size.width, x + tile.width);
    size.height = std::max(size.height, y + tile.height);
  }
  if (!empty) out.pieces.push_back(size);

  // A block that reuses pixels takes the part of its owner's tiles that its picture covers.
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (blocks[k].SameAs == kNoSameBlock) continue;
    const Owner& owner = owners[k];
    const int right = owner.x + blocks[k].Pic.Width();
    const int bottom = owner.y + blocks[k].Pic.Height();
    for (const SheetTile& tile : out.tiles[owner.block]) {
      const int left = std::max(owner.x, tile.offsetX);
      const int top = std::max(owner.y, tile.offsetY);
      const int width = std::min(right, tile.offsetX + tile.width) - left;
      const int height = std::min(bottom, tile.offsetY + tile.height) - top;
      if (width <= 0 || height <= 0) continue;
      out.tiles[k].push_back({tile.piece, tile.sheetX + left - tile.offsetX,
                              tile.sheetY + top - tile.offsetY, width, height, left - owner.x,
                              top - owner.y});
    }
  }
  return out;
}

PixelImage DrawSheetPiece(const BlockList& blocks, const SheetPieces& layout, int piece) {
  const PieceSize& size = layout.pieces.at(static_cast<std::size_t>(piece));
  PixelImage sheet(size.width, size.height);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (blocks[k].SameAs != kNoSameBlock) continue;
    for (const SheetTile& tile : layout.tiles.at(k)) {
      if (tile.piece != piece) continue;
      CopyPixels(blocks[k].Pic, sheet, tile.offsetX, tile.offsetY, tile.sheetX, tile.sheetY,
                 tile.width, tile.height);
    }
  }
  return sheet;
}

}  // namespace tesselink
