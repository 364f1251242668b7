#include "generator/sheet_pieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/drawing.hpp"

namespace tesselink {
namespace {

// A small side keeps the pictures small; the rules are those of kSheetPieceSide.
constexpr int kSide = 64;

// Every pixel differs from its neighbours, so that a tile in the wrong place shows.
PixelImage Noise(int width, int height, std::uint32_t seed) {
  PixelImage picture(width, height);
  std::uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      picture.SetPixel(x, y, Opaque(state >> 24, state >> 16, state >> 8));
    }
  }
  return picture;
}

TBloc Own(PixelImage picture, int left, int top, std::vector<std::int32_t> showAt) {
  TBloc block;
  block.Left = left;
  block.Top = top;
  block.Right = left + picture.Width();
  block.Bottom = top + picture.Height();
  block.Pic = std::move(picture);
  block.ShowAt = std::move(showAt);
  return block;
}

// A block that shows the pixels of `source`: inside it at the same place of the animation
// (kReusedInside), or the same picture elsewhere (kReusedIdentical).
TBloc Reusing(const BlockList& blocks, std::int32_t source, std::int32_t kind, int left, int top,
              int width, int height, std::vector<std::int32_t> showAt) {
  const TBloc& from = blocks[static_cast<std::size_t>(source)];
  PixelImage picture = kind == kReusedInside
                           ? from.Pic.Crop(left - from.Left, top - from.Top, width, height)
                           : from.Pic;
  TBloc block = Own(std::move(picture), left, top, std::move(showAt));
  block.SameAs = source;
  block.SameKind = kind;
  return block;
}

// Puts every block's picture back together from the drawn pieces through its tiles: it must be
// the block's own picture, every pixel of it covered, and no piece larger than the side.
void ExpectTilesHoldEveryBlock(const BlockList& blocks, const SheetPieces& layout) {
  std::vector<PixelImage> pieces;
  for (std::size_t p = 0; p < layout.pieces.size(); ++p) {
    pieces.push_back(DrawSheetPiece(blocks, layout, static_cast<int>(p)));
    EXPECT_LE(pieces.back().Width(), kSide) << "piece " << p;
    EXPECT_LE(pieces.back().Height(), kSide) << "piece " << p;
  }
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    const PixelImage& picture = blocks[k].Pic;
    PixelImage back(picture.Width(), picture.Height());
    std::vector<int> covered(static_cast<std::size_t>(picture.Width() * picture.Height()), 0);
    for (const SheetTile& tile : layout.tiles[k]) {
      ASSERT_LT(static_cast<std::size_t>(tile.piece), pieces.size());
      const PixelImage& piece = pieces[static_cast<std::size_t>(tile.piece)];
      ASSERT_LE(tile.sheetX + tile.width, piece.Width());
      ASSERT_LE(tile.sheetY + tile.height, piece.Height());
      CopyPixels(piece, back, tile.sheetX, tile.sheetY, tile.offsetX, tile.offsetY, tile.width,
                 tile.height);
      for (int y = tile.offsetY; y < tile.offsetY + tile.height; ++y) {
        for (int x = tile.offsetX; x < tile.offsetX + tile.width; ++x) {
          ++covered[static_cast<std::size_t>(y * picture.Width() + x)];
        }
      }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1),
              static_cast<std::ptrdiff_t>(covered.size()))
        << "every pixel in exactly one tile";
    EXPECT_TRUE(back == picture) << "the tiles give back the block's picture";
  }
}

// The block list as the generator sorts it: largest first, later blocks first among equals.
BlockList Sorted(BlockList blocks) {
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const TBloc& a, const TBloc& b) { return a.Area() > b.Area(); });
  return blocks;
}

TEST(LayOutPiecesTest, EveryBlockFitsHoweverLargeOrLongAndItsTilesHoldItsPixels) {
  struct Case {
    const char* what;
    BlockList blocks;
  };
  std::vector<Case> cases;
  // The shapes that one picture could not hold: two frames one pixel wide and four sides less
  // one tall, one frame four sides and one pixel wide.
  cases.push_back(
      {"two tall frames",
       {Own(Noise(1, 4 * kSide - 1, 1), 0, 0, {0}), Own(Noise(1, 4 * kSide - 1, 2), 0, 0, {1})}});
  cases.push_back(
      {"a wide frame",
       {Own(Noise(4 * kSide + 1, 2, 3), 0, 0, {0}), Own(Noise(5, 1, 4), 70, 1, {1, 3})}});
  // A long recording: a frame-sized change in every frame, and small ones.
  BlockList longOne;
  for (int f = 0; f < 30; ++f) {
    longOne.push_back(Own(Noise(40, 30, 10 + f), 0, 0, {f}));
    longOne.push_back(Own(Noise(3 + f % 7, 2 + f % 5, 50 + f), f, f % 20, {f}));
  }
  cases.push_back({"a long recording", Sorted(std::move(longOne))});
  // Blocks that reuse the pixels of a block split over four tiles: a part across its tiles'
  // edges, the whole of it elsewhere, and a part of that copy.
  BlockList reuse = {Own(Noise(100, 90, 7), 0, 0, {0})};
  reuse.push_back(Own(Noise(20, 20, 8), 5, 5, {1}));
  reuse.push_back(Reusing(reuse, 0, kReusedIdentical, 0, 0, 100, 90, {3}));
  reuse.push_back(Reusing(reuse, 2, kReusedInside, 50, 40, 30, 40, {2, 4}));
  reuse.push_back(Reusing(reuse, 0, kReusedInside, 60, 62, 8, 4, {5}));
  cases.push_back({"reused pixels", std::move(reuse)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetPieces layout = LayOutPieces(c.blocks, kSide);
    EXPECT_GE(layout.pieces.size(), 2u);
    ExpectTilesHoldEveryBlock(c.blocks, layout);
  }
}

TEST(LayOutPiecesTest, PiecesFollowTheFirstFrameThatDrawsTheirPixelsAndTheFirstHoldsFrameZero) {
  BlockList blocks;
  for (int f = 0; f < 40; ++f) blocks.push_back(Own(Noise(30, 20, f), 0, 0, {f}));
  // Shown from frame 30 on, but a block of frame 2 reuses a part of it: its pixels are needed
  // at frame 2.
  blocks.push_back(Own(Noise(30, 20, 99), 0, 0, {30}));
  blocks.push_back(Reusing(blocks, 40, kReusedInside, 5, 5, 4, 4, {2}));
  blocks = Sorted(std::move(blocks));
  const SheetPieces layout = LayOutPieces(blocks, kSide);
  ExpectTilesHoldEveryBlock(blocks, layout);

  std::int32_t lastFrame = -1;
  int lastPiece = 0;
  std::vector<std::pair<std::int32_t, int>> neededAndPiece;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (blocks[k].SameAs != kNoSameBlock) continue;
    std::int32_t needed = blocks[k].ShowAt.front();
    for (const TBloc& other : blocks) {
      if (other.SameAs >= 0 && static_cast<std::size_t>(other.SameAs) == k)
        needed = std::min(needed, other.ShowAt.front());
    }
    neededAndPiece.emplace_back(needed, layout.tiles[k].front().piece);
  }
  std::sort(neededAndPiece.begin(), neededAndPiece.end());
  for (const auto& [needed, piece] : neededAndPiece) {
    EXPECT_GE(piece, lastPiece) << "frame " << needed << " after frame " << lastFrame;
    EXPECT_EQ(piece == 0, needed == 0) << "frame " << needed << " in piece " << piece;
    lastFrame = needed;
    lastPiece = piece;
  }
  EXPECT_EQ(layout.pieces.front(), (PieceSize{30, 20})) << "the first piece is frame 0's";
  // Frames 1 and 2 come in the piece after it: the block of frame 30 whose pixels frame 2
  // reuses with them.
  const auto reusing = std::find_if(blocks.begin(), blocks.end(),
                                    [](const TBloc& b) { return b.SameAs != kNoSameBlock; });
  EXPECT_EQ(layout.tiles[static_cast<std::size_t>(reusing->SameAs)].front().piece, 1);
}

}  // namespace
}  // namespace tesselink
