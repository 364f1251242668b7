/*
 * Tests the change-list step, using a shared BlockList. FindFrameChanges compares a picture with
 * the previous one and may pick an earlier block as a base. It returns changed rectangles, their
 * area and that optional base. MergeManyRectangles collapses an over-long rectangle list into its
 * bounds. AddChangeBlocks turns each rectangle into an opaque block shown at one output frame,
 * placed through InsertBlock by area. For a base block to be found, earlier frames must have gone
 * through AddChangeBlocks first.
 */
#include "generator/change_list.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr Colour kWhite = Opaque(255, 255, 255);
constexpr Colour kBlue = Opaque(0, 0, 255);
constexpr Colour kGreen = Opaque(0, 255, 0);

// Fills the half-open rectangle: left and top included, right and bottom excluded, so Rect{10, 10,
// 50, 40} paints 40 x 30 pixels.
void FillRect(PixelImage& picture, const Rect& r, Colour colour) {
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) picture.SetPixel(x, y, colour);
  }
}

// Builds a block holding the whole picture, with Left and Top left at their defaults and shown
// only at the given frame.
TBloc BlockOf(const PixelImage& picture, std::int32_t frame) {
  TBloc block;
  block.Pic = picture;
  block.ShowAt = {frame};
  block.Right = picture.Width();
  block.Bottom = picture.Height();
  return block;
}

TEST(ChangeListTest, FirstOutputFrameIsTheWholePicture) {
  const PixelImage picture = SolidImage(80, 60, kWhite);
  // Even with identical pictures, the default step reports the whole 80 x 60 picture as changed
  // and no base block.
  const FrameChanges changes = FindFrameChanges({}, picture, picture, OutputFrameStep{});
  EXPECT_EQ(changes.rectangles, (std::vector<Rect>{{0, 0, 80, 60}}));
  EXPECT_FALSE(changes.baseBlock);
}

TEST(ChangeListTest, UnchangedFrameAddsNoBlock) {
  const PixelImage picture = SolidImage(80, 60, kWhite);
  BlockList blocks;
  AddChangeBlocks(blocks, picture, FindFrameChanges(blocks, picture, picture, {}), 0);
  const OutputFrameStep second(1, 1);
  // The second frame matches the first, so FindFrameChanges yields nothing and AddChangeBlocks
  // neither adds a block nor adds frame 1 to the existing block's ShowAt.
  AddChangeBlocks(blocks, picture, FindFrameChanges(blocks, picture, picture, second), 1);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].ShowAt, (std::vector<std::int32_t>{0}));
}

TEST(ChangeListTest, SubStepsSearchOnlyTheCursorSpan) {
  const PixelImage before = SolidImage(300, 200, kWhite);
  PixelImage after = before;
  after.SetPixel(5, 5, kBlue);      // outside the cursor span: not seen
  after.SetPixel(150, 120, kBlue);  // inside
  // The span is the bounding box of the two positions, widened by 64 pixels to the right and down:
  // x 100..130+64=194, y 70..90+64=154. In the second case 2147483600 + 64 and 2147483647 + 64
  // would pass the int range, so those ends stop at 2147483647.
  EXPECT_EQ(CursorSpan(100, 90, 130, 70), (Rect{100, 70, 194, 154}));
  EXPECT_EQ(CursorSpan(2147483600, -2147483647 - 1, 0, 2147483647),
            (Rect{0, -2147483647 - 1, 2147483647, 2147483647}));
  // A step with a nonzero third argument compares only inside the span, so the pixel at (5, 5) is
  // missed and the one at (150, 120) is found.
  const OutputFrameStep step(3, 1, 2, CursorSpan(100, 90, 130, 70));
  EXPECT_EQ(FindFrameChanges({}, after, before, step).rectangles,
            (std::vector<Rect>{{150, 120, 151, 121}}));
}

TEST(ChangeListTest, MoreThanEightyRectanglesBecomeTheirBounds) {
  FrameChanges changes;
  // The 81 rectangles run from left 10 to right 91 and from top 20 down to bottom 30 + 80 = 110,
  // so their bounds are {10, 20, 91, 110}.
  for (int k = 0; k < 81; ++k) changes.rectangles.push_back(Rect{10 + k, 20, 11 + k, 30 + k});
  MergeManyRectangles(changes, 500, 400);
  EXPECT_EQ(changes.rectangles, (std::vector<Rect>{{10, 20, 91, 110}}));

  FrameChanges eighty;
  // Exactly 80 rectangles stay as they are: only a count above 80 is merged.
  for (int k = 0; k < 80; ++k) eighty.rectangles.push_back(Rect{k, 0, k + 1, 1});
  MergeManyRectangles(eighty, 500, 400);
  EXPECT_EQ(eighty.rectangles.size(), 80u);
}

TEST(ChangeListTest, HundredScatteredPixelsEndAsOneBlock) {
  const PixelImage before = SolidImage(130, 130, kWhite);
  PixelImage after = before;
  for (int y = 0; y < 10; ++y) {
    // The pixels are 12 apart, at 5, 17, ... 113, so none touch and each gives its own rectangle;
    // the last one ends at 114.
    for (int x = 0; x < 10; ++x) after.SetPixel(5 + 12 * x, 5 + 12 * y, kBlue);
  }
  FrameChanges changes = FindFrameChanges({}, after, before, OutputFrameStep(1, 1));
  EXPECT_EQ(changes.rectangles.size(), 100u);
  MergeManyRectangles(changes, 130, 130);
  EXPECT_EQ(changes.rectangles, (std::vector<Rect>{{5, 5, 114, 114}}));
}

TEST(ChangeListTest, BlocksAreSortedLargestFirstNewerFirstOnEqualArea) {
  BlockList blocks;
  auto add = [&](int w, int h, int left) {
    TBloc b = BlockOf(SolidImage(w, h, kWhite), 0);
    b.Left = left;
    return InsertBlock(blocks, std::move(b));
  };
  EXPECT_EQ(add(10, 10, 1), 0u);
  EXPECT_EQ(add(20, 10, 2), 0u);
  // Blocks are kept in order of area: 200 comes first, and the newer 5 x 20 block, which ties the
  // older 10 x 10 one at area 100, is put before it.
  EXPECT_EQ(add(5, 20, 3), 1u);  // area 100 like the first one, newer: before it
  EXPECT_EQ(add(1, 1, 4), 3u);
  std::vector<int> lefts;
  for (const TBloc& b : blocks) lefts.push_back(b.Left);
  EXPECT_EQ(lefts, (std::vector<int>{2, 3, 1, 4}));
}

TEST(ChangeListTest, BlocksCopyThePictureOpaque) {
  // The whole picture is fully transparent except one half-transparent pixel; blocks must still
  // come out with alpha 255 and the colour channels unchanged.
  PixelImage picture = SolidImage(30, 20, Colour{1, 2, 3, 0});
  picture.SetPixel(12, 7, Colour{9, 8, 7, 100});
  BlockList blocks;
  FrameChanges changes;
  changes.rectangles = {Rect{10, 5, 14, 9}};
  AddChangeBlocks(blocks, picture, changes, 4);
  ASSERT_EQ(blocks.size(), 1u);
  const TBloc& b = blocks[0];
  EXPECT_EQ((Rect{b.Left, b.Top, b.Right, b.Bottom}), (Rect{10, 5, 14, 9}));
  EXPECT_EQ(b.ShowAt, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(b.SameAs, -1);
  EXPECT_EQ(b.PngX, -1);
  // The block's picture is local to the block, so picture pixel (12, 7) is at (12 - 10, 7 - 5) =
  // (2, 2).
  EXPECT_EQ(b.Pic.Pixel(2, 2), (Colour{9, 8, 7, 255}));
  EXPECT_EQ(b.Pic.Pixel(0, 0), (Colour{1, 2, 3, 255}));
}

// A screen A, then a different screen B, then A again: the third frame is drawn from the
// first frame's block, with only the differences over it.
class BaseBlockTest : public ::testing::Test {
 protected:
  static constexpr int kW = 120;
  static constexpr int kH = 90;

  // Frame 0 is A with a green patch. Frame 1 is all blue, so every pixel differs and a second
  // full-size block is added. Because it is newer at equal area, B's block is inserted before A's.
  BaseBlockTest() : screenA(SolidImage(kW, kH, kWhite)), screenB(SolidImage(kW, kH, kBlue)) {
    FillRect(screenA, Rect{10, 10, 50, 40}, kGreen);
    AddFrame(screenA, screenA, OutputFrameStep(0, 0));
    AddFrame(screenB, screenA, OutputFrameStep(1, 1));
  }

  FrameChanges AddFrame(const PixelImage& picture, const PixelImage& previous,
                        const OutputFrameStep& step) {
    // The search must run before this frame's blocks are added, or the frame would find itself as
    // a candidate.
    FrameChanges changes = FindFrameChanges(blocks, picture, previous, step);
    AddChangeBlocks(blocks, picture, changes, step.frame);
    return changes;
  }

  PixelImage screenA;
  PixelImage screenB;
  BlockList blocks;
};

TEST_F(BaseBlockTest, ReturnToEarlierScreenUsesItsBlock) {
  // Both full-size blocks are candidates; block 0 is now the B block (added later), block 1 A.
  PixelImage screenA2 = screenA;
  screenA2.SetPixel(100, 80, kGreen);
  // Against B every pixel differs, while against A's block only (100, 80) does, so block 1 becomes
  // the base. After AddFrame, frame 2 is added to that block's ShowAt and a third block holds only
  // the 1 x 1 change.
  const FrameChanges changes = AddFrame(screenA2, screenB, OutputFrameStep(2, 2));
  ASSERT_TRUE(changes.baseBlock);
  EXPECT_EQ(*changes.baseBlock, 1u);
  EXPECT_EQ(changes.rectangles, (std::vector<Rect>{{100, 80, 101, 81}}));
  EXPECT_EQ(blocks[1].ShowAt, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(blocks.size(), 3u);
}

TEST_F(BaseBlockTest, CandidatesStopAtTheCapturedFrameIndex) {
  // At captured frame 1 only block 0 (the B block) may serve; it does not help against B's own
  // picture changed back to A. No base block.
  const FrameChanges changes = FindFrameChanges(blocks, screenA, screenB, OutputFrameStep(5, 1));
  EXPECT_FALSE(changes.baseBlock);
}

TEST_F(BaseBlockTest, NoBaseBlockForSubStepsOrLightChanges) {
  EXPECT_FALSE(
      FindFrameChanges(blocks, screenA, screenB, OutputFrameStep(2, 2, 1, Rect{0, 0, kW, kH}))
          .baseBlock);
  PixelImage almostB = screenB;
  FillRect(almostB, Rect{0, 0, 30, 30}, kGreen);  // 900 of 10800 pixels: not more than an eighth
  // Against B only 900 pixels change, which is at most 10800 / 8 = 1350, so no base block is
  // searched for.
  EXPECT_FALSE(FindFrameChanges(blocks, almostB, screenB, OutputFrameStep(2, 2)).baseBlock);
}

TEST_F(BaseBlockTest, CandidateMustSaveMoreThanAThirtySixthOfThePicture) {
  // Against the previous frame (B) every pixel changed: 10800. Against A the changes are two
  // blocks of 10440 + 60 = 10500 pixels, exactly 10800 - 10800 / 36: not enough. With one
  // column less in the second block (10498) it is enough.
  PixelImage tooClose = screenA;
  FillRect(tooClose, Rect{0, 0, 120, 87}, Opaque(1, 2, 3));
  FillRect(tooClose, Rect{0, 88, 30, 90}, Opaque(1, 2, 3));
  EXPECT_FALSE(FindFrameChanges(blocks, tooClose, screenB, OutputFrameStep(2, 2)).baseBlock);
  PixelImage justEnough = tooClose;
  // A is white at (29, 88) and (29, 89), outside its green patch, so those two pixels now match A.
  // The second changed area shrinks from 30 x 2 = 60 to 29 x 2 = 58, giving 10498, which is below
  // the limit of 10500.
  FillRect(justEnough, Rect{29, 88, 30, 90}, kWhite);
  const FrameChanges changes = FindFrameChanges(blocks, justEnough, screenB, OutputFrameStep(2, 2));
  EXPECT_TRUE(changes.baseBlock);
  // changedArea counts the pixels of the rectangles that remain against the chosen base.
  EXPECT_EQ(changes.changedArea, 10498);
}

TEST(ChangeListTest, OnATieTheEarlierCandidateStays) {
  const PixelImage a = SolidImage(60, 60, kWhite);
  const PixelImage b = SolidImage(60, 60, kBlue);
  BlockList blocks;
  InsertBlock(blocks, BlockOf(a, 0));
  InsertBlock(blocks, BlockOf(a, 1));  // the same picture twice: the same saving
  const FrameChanges changes = FindFrameChanges(blocks, a, b, OutputFrameStep(2, 2));
  ASSERT_TRUE(changes.baseBlock);
  // Both blocks save the same, and only a larger saving replaces the first candidate found, so
  // index 0 stays; the picture equals that block, so no rectangles remain.
  EXPECT_EQ(*changes.baseBlock, 0u);
  EXPECT_TRUE(changes.rectangles.empty());
}

}  // namespace
}  // namespace tesselink
