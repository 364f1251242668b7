/*
 * Checks the stages that turn a list of picture blocks into a sheet picture. FindReusedBlocks
 * points blocks at earlier blocks that already hold their pixels. LayOutBlocks and
 * FindSomePlaceAndDraw give each block a sheet place (PngX, PngY) on an occupancy grid.
 * DrawSheetPiece then copies the pixels there. Blocks are solid pictures, so only sizes, places
 * and colours matter, and the expected places are traced by hand from the packing rules.
 */
#include "generator/sheet_layout.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "generator/reuse_pass.hpp"
#include "generator/sheet_pieces.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr Colour kWhite = Opaque(255, 255, 255);

// Right and Bottom are exclusive: Block(10, 10, 5, 5) covers columns 5 to 14 and gets Right = 15.
TBloc Block(int w, int h, int left = 0, int top = 0, Colour colour = kWhite) {
  TBloc b;
  b.Pic = SolidImage(w, h, colour);
  b.Left = left;
  b.Top = top;
  b.Right = left + w;
  b.Bottom = top + h;
  return b;
}

std::vector<std::pair<int, int>> Places(const BlockList& blocks) {
  std::vector<std::pair<int, int>> places;
  for (const TBloc& b : blocks) places.emplace_back(b.PngX, b.PngY);
  return places;
}

// ---- reuse pass

TEST(ReusePassTest, SamePlaceAndPixelsIsKindOneEvenForAnEqualArea) {
  BlockList blocks = {Block(10, 10, 5, 5), Block(10, 10, 5, 5)};
  FindReusedBlocks(blocks);
  // Both blocks cover the same rectangle with the same pixels, so the second points back to block
  // 0 with kind 1; block 0 has nothing before it and keeps -1.
  EXPECT_EQ(blocks[0].SameAs, -1);
  EXPECT_EQ(blocks[1].SameAs, 0);
  EXPECT_EQ(blocks[1].SameKind, 1);
}

TEST(ReusePassTest, BlockInsideAnEarlierBlockWithItsPixelsIsKindOne) {
  PixelImage big = SolidImage(40, 30, kWhite);
  big.SetPixel(25, 20, Opaque(1, 2, 3));
  TBloc outer = Block(40, 30, 100, 200);
  outer.Pic = big;
  TBloc inner = Block(5, 5, 122, 217);
  // Inner sits 22 columns and 17 rows into outer, so this crop gives it exactly outer's pixels
  // there, including the odd pixel at (25, 20).
  inner.Pic = big.Crop(22, 17, 5, 5);
  TBloc shifted = Block(5, 5, 121, 217);  // same pixels one column to the left: no match there
  shifted.Pic = inner.Pic;
  BlockList blocks = {outer, inner, shifted};
  FindReusedBlocks(blocks);
  EXPECT_EQ(blocks[1].SameAs, 0);
  EXPECT_EQ(blocks[1].SameKind, 1);
  // Not inside block 0 with its pixels, but identical to block 1: kind 2.
  EXPECT_EQ(blocks[2].SameAs, 1);
  EXPECT_EQ(blocks[2].SameKind, 2);
}

TEST(ReusePassTest, IdenticalPictureElsewhereIsKindTwoAndLaterBlocksAreNeverUsed) {
  BlockList blocks = {Block(20, 20, 0, 0, Opaque(9, 9, 9)), Block(8, 4, 300, 10),
                      Block(8, 4, 50, 70), Block(8, 4, 90, 90, Opaque(1, 1, 1))};
  FindReusedBlocks(blocks);
  // Block 2 lies outside block 0, so only block 1's identical white picture can serve. Block 1
  // stays -1 although block 2 matches it, because only earlier blocks are sources. Block 3 differs
  // in colour.
  EXPECT_EQ(blocks[0].SameAs, -1);
  EXPECT_EQ(blocks[1].SameAs, -1);
  EXPECT_EQ(blocks[2].SameAs, 1);
  EXPECT_EQ(blocks[2].SameKind, 2);
  EXPECT_EQ(blocks[3].SameAs, -1);
}

TEST(ReusePassTest, HookRunsBeforeEveryBlockAndCanStopThePass) {
  BlockList blocks = {Block(2, 2), Block(2, 2), Block(2, 2)};
  std::vector<std::size_t> seen;
  // The hook gets each block's index before that block is checked; its exception leaves
  // FindReusedBlocks, so block 2 is never reached.
  EXPECT_THROW(FindReusedBlocks(blocks,
                                [&](std::size_t k) {
                                  seen.push_back(k);
                                  if (k == 1) throw std::runtime_error("stop");
                                }),
               std::runtime_error);
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
}

// ---- layout

TEST(SheetLayoutTest, SingleFrameSitsOneRowDown) {
  BlockList blocks = {Block(800, 600)};
  // The grid starts with one empty row that a 600-row block cannot fit, so a strip opens below it
  // at row 1, giving a height of 601.
  const SheetLayout layout = LayOutBlocks(blocks);
  EXPECT_EQ(Places(blocks), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(layout.width, 800);
  EXPECT_EQ(layout.height, 601);
}

TEST(SheetLayoutTest, PackingExample) {
  BlockList blocks = {Block(800, 600), Block(300, 120), Block(200, 100), Block(100, 100),
                      Block(150, 50),  Block(120, 60),  Block(90, 70)};
  // Block 0 fills rows 1 to 600 and sets the cursor to 600. Block 1 finds too few rows and opens a
  // strip at 601, growing the grid to 721 rows. Blocks 2 to 4 sit side by side at row 601, and
  // block 5 fits only from row 651, under block 4. Block 6 fits nowhere at 651, and at 652 it
  // would need row 721, so it opens a strip there: height 791, cursor 652.
  const SheetLayout layout = LayOutBlocks(blocks);
  EXPECT_EQ(Places(blocks),
            (std::vector<std::pair<int, int>>{
                {0, 1}, {0, 601}, {300, 601}, {500, 601}, {600, 601}, {600, 651}, {0, 721}}));
  EXPECT_EQ(layout.width, 800);
  EXPECT_EQ(layout.height, 791);
  EXPECT_EQ(layout.rowCursor, 652);
}

TEST(SheetLayoutTest, ReusedBlocksTakeTheirPlaceFromTheSource) {
  BlockList blocks = {Block(400, 300, 0, 0), Block(50, 40, 100, 100), Block(30, 30, 200, 150),
                      Block(30, 30, 10, 10)};
  blocks[1].SameAs = 0;
  blocks[1].SameKind = 1;
  blocks[3].SameAs = 2;
  blocks[3].SameKind = 2;
  // Reused blocks take no room of their own. Kind 1 keeps its offset in the source, so (100, 100)
  // from block 0 at (0, 1) gives (100, 101). Kind 2 copies the source's place.
  const SheetLayout layout = LayOutBlocks(blocks);
  EXPECT_EQ(Places(blocks),
            (std::vector<std::pair<int, int>>{{0, 1}, {100, 101}, {0, 301}, {0, 301}}));
  EXPECT_EQ(layout.height, 331);
}

TEST(SheetLayoutTest, OneRowHighFirstBlockUsesRowZero) {
  BlockList blocks = {Block(50, 1), Block(10, 1)};
  // The one-row block fits the single empty row at (0, 0) and, being full width, moves the cursor
  // to 1, where the next block must open a strip.
  const SheetLayout layout = LayOutBlocks(blocks);
  EXPECT_EQ(Places(blocks), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
  EXPECT_EQ(layout.height, 2);
}

TEST(SheetLayoutTest, FullWidthBlockMovesTheRowCursorByItsHeight) {
  BlockList blocks = {Block(100, 50), Block(100, 20), Block(40, 10)};
  const SheetLayout layout = LayOutBlocks(blocks);
  // Block 0 moves the cursor to 50 (its last row), block 1 opens a strip below it and moves the
  // cursor to 70; block 2 is narrower, finds no room from row 70 on and leaves the cursor there.
  EXPECT_EQ(Places(blocks), (std::vector<std::pair<int, int>>{{0, 1}, {0, 51}, {0, 71}}));
  EXPECT_EQ(layout.rowCursor, 70);
  EXPECT_EQ(layout.height, 81);
}

TEST(FindSomePlaceAndDrawTest, ExplicitSizeAndBlocksWiderThanTheGrid) {
  BlockList blocks = {Block(10, 10), Block(30, 2)};
  OccupancyGrid grid(20);
  // FindSomePlaceAndDraw reads the cursor and may advance it through this reference.
  std::int32_t cursor = 0;
  FindSomePlaceAndDraw(blocks, grid, 0, cursor, 4, 1);  // fits in the first row
  EXPECT_EQ(Places(blocks)[0], (std::pair<int, int>{0, 0}));
  EXPECT_EQ(cursor, 0);
  FindSomePlaceAndDraw(blocks, grid, 1, cursor);  // wider than the grid: a new strip below
  EXPECT_EQ(Places(blocks)[1], (std::pair<int, int>{0, 1}));
  EXPECT_EQ(cursor, 0);
  // The strip for the 30-wide block adds two rows and is marked across all 20 columns. The first
  // call marked only the 4 columns it was given, not the block's 10.
  EXPECT_EQ(grid.Rows(), 3);
  EXPECT_TRUE(grid.Taken(19, 2));
  EXPECT_TRUE(grid.Taken(3, 0));
  EXPECT_FALSE(grid.Taken(4, 0));
}

// Many blocks of random sizes: the place of every block equals that of a plain search over
// the flags, row by row from the cursor and column by column.
TEST(FindSomePlaceAndDrawTest, SameAsFlagByFlagSearch) {
  std::mt19937 random(7);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int columns = 150;
  BlockList blocks;
  blocks.push_back(Block(columns, uniform(1, 40)));
  for (int k = 0; k < 300; ++k) blocks.push_back(Block(uniform(1, 80), uniform(1, 30)));

  OccupancyGrid grid(columns);
  // Column-major reference flags starting, as the grid does, with a single free row.
  std::vector<std::vector<bool>> flags(columns, std::vector<bool>(1, false));  // column-major
  std::int32_t cursor = 0;
  std::int32_t plainCursor = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const int w = blocks[k].Pic.Width();
    const int h = blocks[k].Pic.Height();
    std::pair<int, int> expected;
    // The cursor moves down one row per failed try and stops where the block is placed or a strip
    // is opened.
    for (;; ++plainCursor) {
      const int rows = static_cast<int>(flags[0].size());
      // When the block would pass the last row from the cursor, a strip of its height is appended
      // below all rows, its first w columns are marked, and the block goes to its left end.
      if (rows < plainCursor + h) {
        for (int c = 0; c < columns; ++c) flags[c].resize(rows + h, c < w);
        expected = {0, rows};
        break;
      }
      int found = -1;
      for (int x = 0; x <= columns - w && found < 0; ++x) {
        bool free = true;
        for (int c = x; c < x + w && free; ++c) {
          for (int r = plainCursor; r < plainCursor + h && free; ++r) free = !flags[c][r];
        }
        if (free) found = x;
      }
      if (found >= 0) {
        for (int c = found; c < found + w; ++c) {
          for (int r = plainCursor; r < plainCursor + h; ++r) flags[c][r] = true;
        }
        expected = {found, plainCursor};
        break;
      }
    }
    FindSomePlaceAndDraw(blocks, grid, k, cursor);
    ASSERT_EQ(Places(blocks)[k], expected) << "block " << k;
    ASSERT_EQ(cursor, plainCursor);
    // Only full-width blocks move the cursor past themselves, as LayOutBlocks does in the tests
    // above.
    if (w == columns) {
      cursor += h;
      plainCursor += h;
    }
  }
}

// ---- drawing pass

TEST(DrawSheetPieceTest, OnePieceCopiesOwnBlocksToTheirPlaces) {
  BlockList blocks = {Block(6, 4, 0, 0, Opaque(10, 10, 10)), Block(2, 2, 1, 1, Opaque(20, 20, 20)),
                      Block(2, 2, 3, 0, Opaque(30, 30, 30))};
  blocks[1].SameAs = 0;  // its pixels are not drawn
  blocks[1].SameKind = 1;
  const SheetLayout layout = LayOutBlocks(blocks);
  // Block 0 goes to (0, 1), block 1 reuses it at (1, 2), and block 2 opens a strip at row 5,
  // giving a 6 by 7 sheet.
  const PixelImage sheet = DrawSheetPiece(blocks, OnePiece(blocks, layout), 0);
  ASSERT_EQ(sheet.Width(), 6);
  ASSERT_EQ(sheet.Height(), 7);
  EXPECT_EQ(sheet.Pixel(0, 0), Colour{});  // row 0 stays empty
  // Pixel (2, 2) lies in block 1's place but shows block 0's colour, so block 1's own pixels were
  // not drawn.
  EXPECT_EQ(sheet.Pixel(2, 2), Opaque(10, 10, 10));
  EXPECT_EQ(sheet.Pixel(blocks[2].PngX, blocks[2].PngY), Opaque(30, 30, 30));
  EXPECT_EQ(sheet.Pixel(blocks[2].PngX + 1, blocks[2].PngY + 1), Opaque(30, 30, 30));
}

TEST(DrawSheetPieceTest, OnePieceCutsBlocksAtTheSheetEdge) {
  BlockList blocks = {Block(10, 5, 0, 0, Opaque(1, 1, 1)), Block(14, 2, 0, 0, Opaque(2, 2, 2))};
  const SheetLayout layout = LayOutBlocks(blocks);
  // The 14-wide block 1 opens a strip at (0, 6) on a 10-wide layout, and the sheet stays 10 wide,
  // cutting it at the edge.
  const PixelImage sheet = DrawSheetPiece(blocks, OnePiece(blocks, layout), 0);
  EXPECT_EQ(sheet.Width(), 10);
  EXPECT_EQ(sheet.Pixel(9, blocks[1].PngY), Opaque(2, 2, 2));
}

}  // namespace
}  // namespace tesselink
