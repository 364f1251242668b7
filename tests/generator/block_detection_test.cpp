/*
 * Tests the detector that compares a current picture with a reference inside a search area and
 * returns rectangles of changed pixels with their summed area. A per-pixel walk written here
 * states the rules, and a randomised test holds the detector to it on six hundred pictures. The
 * fixed cases cover exact channel comparison, exclusive edges, gap tolerance, earlier blocks as
 * walls, and the restart at a 37th block. They also cover clipping of the area and the error for a
 * smaller reference. The check of a part at an offset inside a larger picture is tested last.
 */
#include "generator/block_detection.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr Colour kWhite = Opaque(255, 255, 255);
constexpr Colour kRed = Opaque(255, 0, 0);

// The detection as a plain per-pixel walk with checked reads: the behaviour the fast detector
// must reproduce exactly.
DetectionResult ReferenceDetect(const PixelImage& p, const PixelImage& q, const Rect& s, int g) {
  const int w = p.Width();
  const int h = p.Height();
  std::vector<Rect> blocks;
  std::int64_t area = 0;
  auto differs = [&](int x, int y) { return PixelDiffers(p, x, y, q, x, y); };
  // Only a changed pixel outside every earlier block starts a block or counts in the gap
  // look-ahead.
  auto fresh = [&](int x, int y) { return differs(x, y) && !IsInsideBlocks(x, y, blocks); };
  for (int y = std::max(s.top, 0); y < std::min(s.bottom, h); ++y) {
    for (int x = std::max(s.left, 0); x < std::min(s.right, w); ++x) {
      if (!fresh(x, y)) continue;
      int x1 = x;
      int x2 = x;
      // extendRow widens [x1, x2] on row r as far as changes reach and says whether row r joins
      // the block; rows are added until it returns false, so a block only grows downward from its
      // first row.
      auto extendRow = [&](int r) {
        if (r >= h) return false;
        bool widened = false;
        while (x1 > 0) {
          // A step is taken when the neighbour differs or a fresh change lies up to min(g, 9)
          // pixels beyond it, but never onto a pixel an earlier block covers.
          bool hit = differs(x1 - 1, r);
          for (int k = 1; k <= std::min(g, 9) && x1 - 1 - k >= 0; ++k)
            hit = hit || fresh(x1 - 1 - k, r);
          if (!hit || IsInsideBlocks(x1 - 1, r, blocks)) break;
          --x1;
          widened = true;
        }
        while (x2 < w - 1) {
          // Example with g = 3 and changes at x 5 and 9: from x2 = 5, pixel 6 is unchanged but 9
          // is at k = 3, so x2 steps through 6, 7 and 8 to 9, then stops.
          bool hit = differs(x2 + 1, r);
          for (int k = 1; k <= std::min(g, 9) && x2 + 1 + k <= w - 1; ++k)
            hit = hit || fresh(x2 + 1 + k, r);
          if (!hit || IsInsideBlocks(x2 + 1, r, blocks)) break;
          ++x2;
          widened = true;
        }
        // A row that did not widen still joins if it has a fresh change between x1 and x2.
        if (widened) return true;
        for (int c = x1; c <= x2; ++c) {
          if (fresh(c, r)) return true;
        }
        return false;
      };
      int r = y;
      while (extendRow(r)) ++r;
      // A 37th block while g is at most 8 abandons the pass and walks again with g one larger; at
      // g = 9 any number of blocks is kept.
      if (g <= 8 && blocks.size() + 1 == 37) return ReferenceDetect(p, q, s, g + 1);
      blocks.push_back(Rect{x1, y, x2 + 1, r});
      // The area is width times height, so unchanged pixels in bridged gaps count as well.
      area += static_cast<std::int64_t>(x2 + 1 - x1) * (r - y);
    }
  }
  return DetectionResult{blocks, area};
}

PixelImage WithChanges(PixelImage picture, const std::vector<std::pair<int, int>>& pixels,
                       Colour colour = kRed) {
  for (const auto& [x, y] : pixels) picture.SetPixel(x, y, colour);
  return picture;
}

TEST(PixelDiffersTest, ComparesAllFourChannelsExactly) {
  PixelImage a = SolidImage(2, 1, Colour{10, 20, 30, 255});
  PixelImage b = a;
  EXPECT_FALSE(PixelDiffers(a, 0, 0, b, 1, 0));
  b.SetPixel(1, 0, Colour{10, 20, 30, 254});
  EXPECT_TRUE(PixelDiffers(a, 0, 0, b, 1, 0));
  b.SetPixel(1, 0, Colour{10, 21, 30, 255});
  EXPECT_TRUE(PixelDiffers(a, 0, 0, b, 1, 0));
}

TEST(IsInsideBlocksTest, RightAndBottomEdgesAreExclusive) {
  // Rects are left, top, right, bottom with right and bottom outside, so this one covers x 10 to
  // 11 and y 20 to 22.
  const std::vector<Rect> blocks = {{10, 20, 12, 23}};
  EXPECT_TRUE(IsInsideBlocks(10, 20, blocks));
  EXPECT_TRUE(IsInsideBlocks(11, 22, blocks));
  EXPECT_FALSE(IsInsideBlocks(12, 20, blocks));
  EXPECT_FALSE(IsInsideBlocks(10, 23, blocks));
  EXPECT_FALSE(IsInsideBlocks(9, 21, blocks));
  EXPECT_FALSE(IsInsideBlocks(0, 0, {}));
}

TEST(DetectBlocksTest, SingleChangedPixel) {
  const PixelImage before = SolidImage(40, 30, kWhite);
  const PixelImage after = WithChanges(before, {{10, 20}});
  const DetectionResult result = DetectBlocks(after, before, Rect{0, 0, 40, 30});
  EXPECT_EQ(result.rectangles, (std::vector<Rect>{{10, 20, 11, 21}}));
  EXPECT_EQ(result.changedArea, 1);
}

TEST(DetectBlocksTest, IdenticalPicturesGiveNothing) {
  const PixelImage picture = SolidImage(40, 30, kWhite);
  EXPECT_EQ(DetectBlocks(picture, picture, Rect{0, 0, 40, 30}), DetectionResult{});
}

TEST(DetectBlocksTest, GapToleranceBridgesUpToThatManyUnchangedPixels) {
  const PixelImage before = SolidImage(20, 5, kWhite);
  const PixelImage after = WithChanges(before, {{5, 2}, {9, 2}});  // three unchanged between
  const std::vector<Rect> two = {{5, 2, 6, 3}, {9, 2, 10, 3}};
  const std::vector<Rect> one = {{5, 2, 10, 3}};
  for (int g = 0; g <= 9; ++g) {
    SCOPED_TRACE("gap tolerance " + std::to_string(g));
    const DetectionResult result = DetectBlocks(after, before, Rect{0, 0, 20, 5}, g);
    // Three unchanged pixels lie between, so g of 3 or more merges them, and the merged area of 5
    // includes the gap.
    EXPECT_EQ(result.rectangles, g < 3 ? two : one);
    EXPECT_EQ(result.changedArea, g < 3 ? 2 : 5);
  }
}

TEST(DetectBlocksTest, StaircaseDescendingToTheLeftIsOneBlock) {
  const PixelImage before = SolidImage(30, 10, kWhite);
  std::vector<std::pair<int, int>> stairs;
  for (int step = 0; step < 4; ++step) {
    // Rows 2 to 5 start at x 20, 15, 10 and 5 and all end at x 23, giving a width of 19.
    for (int x = 20 - 5 * step; x < 24; ++x) stairs.emplace_back(x, 2 + step);
  }
  const PixelImage after = WithChanges(before, stairs);
  const DetectionResult result = DetectBlocks(after, before, Rect{0, 0, 30, 10});
  // The lowest step reaches x = 5; the block has that left edge on all its rows.
  EXPECT_EQ(result.rectangles, (std::vector<Rect>{{5, 2, 24, 6}}));
  EXPECT_EQ(result.changedArea, 19 * 4);
}

TEST(DetectBlocksTest, EarlierBlocksAreWalls) {
  const PixelImage before = SolidImage(12, 4, kWhite);
  // Block A starts at (2, 0) and widens on row 1 to x = 6; the change at (7, 0) starts block B,
  // whose row 1 would widen into A if A were not a wall.
  const PixelImage after =
      WithChanges(before, {{2, 0}, {7, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}});
  const DetectionResult result = DetectBlocks(after, before, Rect{0, 0, 12, 4});
  // B's row 1 would step left onto (6, 1), which differs but lies in A, so it stops; with nothing
  // fresh at (7, 1), B is the single pixel (7, 0).
  EXPECT_EQ(result.rectangles, (std::vector<Rect>{{2, 0, 7, 2}, {7, 0, 8, 1}}));
}

TEST(DetectBlocksTest, ThirtySeventhBlockStartsAgainWithLargerTolerance) {
  const PixelImage before = SolidImage(80, 4, kWhite);
  std::vector<std::pair<int, int>> pixels;
  // Changes at even x from 0 to 72; at g = 0 each is a block, so the 37th forces the restart, and
  // at g = 1 one gap is bridged each step, giving a single block 73 wide.
  for (int k = 0; k < 37; ++k) pixels.emplace_back(2 * k, 1);  // one unchanged pixel between
  const PixelImage after = WithChanges(before, pixels);
  std::vector<int> markers;
  const DetectionResult result =
      DetectBlocks(after, before, Rect{0, 0, 80, 4}, 0,
                   [&](const Rect&, int marker) { markers.push_back(marker); });
  EXPECT_EQ(result.rectangles, (std::vector<Rect>{{0, 1, 73, 2}}));
  EXPECT_EQ(result.changedArea, 73);
  // 37 blocks in the abandoned pass, markers taking turns, then marker 0 again for the new pass.
  ASSERT_EQ(markers.size(), 38u);
  EXPECT_EQ(markers[0], 0);
  EXPECT_EQ(markers[1], 1);
  EXPECT_EQ(markers[36], 0);
  EXPECT_EQ(markers[37], 0);
}

TEST(DetectBlocksTest, ToleranceNineKeepsEveryBlock) {
  // Neighbours are 12 pixels apart, beyond the ten-pixel reach of the largest look-ahead, so even
  // at g = 9, where blocks are not capped, all 100 stay single pixels.
  const PixelImage before = SolidImage(130, 130, kWhite);
  std::vector<std::pair<int, int>> pixels;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) pixels.emplace_back(5 + 12 * x, 5 + 12 * y);
  }
  const PixelImage after = WithChanges(before, pixels);
  const DetectionResult result = DetectBlocks(after, before, Rect{0, 0, 130, 130});
  ASSERT_EQ(result.rectangles.size(), 100u);
  EXPECT_EQ(result.rectangles.front(), (Rect{5, 5, 6, 6}));
  EXPECT_EQ(result.rectangles.back(), (Rect{113, 113, 114, 114}));
  EXPECT_EQ(result.changedArea, 100);
}

TEST(DetectBlocksTest, SearchAreaIsClippedButBlocksGrowBeyondIt) {
  const PixelImage before = SolidImage(50, 40, kWhite);
  PixelImage after = before;
  for (int y = 10; y < 30; ++y) {
    for (int x = 0; x < 50; ++x) after.SetPixel(x, y, kRed);
  }
  // A search area that reaches beyond the picture on the right and bottom.
  const DetectionResult result = DetectBlocks(after, before, Rect{20, 15, 90, 70});
  EXPECT_EQ(result.rectangles, (std::vector<Rect>{{0, 15, 50, 30}}));
  // Nothing changed inside this area.
  EXPECT_TRUE(DetectBlocks(after, before, Rect{-30, -30, 10, 5}).rectangles.empty());
}

TEST(DetectBlocksTest, MarkersOnlyForSearchesFromTheTopLeftCorner) {
  const PixelImage before = SolidImage(20, 20, kWhite);
  const PixelImage after = WithChanges(before, {{3, 3}, {12, 12}});
  int calls = 0;
  const BlockFoundHook count = [&](const Rect&, int) { ++calls; };
  DetectBlocks(after, before, Rect{0, 0, 20, 20}, 0, count);
  EXPECT_EQ(calls, 2);
  // Moving the area's left edge from 0 to 1 finds the same blocks but makes no calls.
  DetectBlocks(after, before, Rect{1, 0, 20, 20}, 0, count);
  EXPECT_EQ(calls, 2);
}

TEST(DetectBlocksTest, SmallerReferenceRaisesTheOutOfRangeError) {
  const PixelImage current = SolidImage(800, 600, kWhite);
  try {
    // The error names the first column the reference lacks; a reference that is only shorter fails
    // at its first missing row, 480.
    DetectBlocks(current, SolidImage(640, 480, kWhite), Rect{0, 0, 800, 600});
    FAIL() << "no error";
  } catch (const RasterError& e) {
    EXPECT_STREQ(e.what(), "Invalid horizontal pixel index 640");
  }
  try {
    DetectBlocks(SolidImage(640, 600, kWhite), SolidImage(640, 480, kWhite), Rect{0, 0, 640, 600});
    FAIL() << "no error";
  } catch (const RasterError& e) {
    EXPECT_STREQ(e.what(), "Invalid vertical pixel index 480");
  }
}

// Random pictures: clusters, lines and scattered pixels, with search areas that may reach
// beyond the picture, and references that may be larger than the current picture.
TEST(DetectBlocksTest, SameBlocksAsThePerPixelWalkOnRandomPictures) {
  std::mt19937 random(20240611);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const std::vector<Colour> palette = {kWhite, kRed, Opaque(0, 0, 0), Colour{255, 255, 255, 0}};
  for (int round = 0; round < 600; ++round) {
    const int w = uniform(1, 48);
    const int h = uniform(1, 40);
    const bool largerReference = uniform(0, 4) == 0;
    // The current picture is cropped from the reference, so they agree wherever no change is made,
    // and a larger reference must not raise the out-of-range error.
    PixelImage reference(w + (largerReference ? uniform(1, 9) : 0),
                         h + (largerReference ? uniform(1, 9) : 0));
    // The reference uses only white and red; changes may also be black or transparent white, which
    // differs from white in alpha alone.
    for (Colour& c : reference.Pixels()) c = palette[static_cast<std::size_t>(uniform(0, 1))];
    PixelImage current = reference.Crop(0, 0, w, h);
    const int density = uniform(0, 3);
    const int changes =
        density == 0 ? uniform(0, 4) : uniform(1, w * h / (density == 1 ? 2 : 12) + 1);
    for (int c = 0; c < changes; ++c) {
      const int x = uniform(0, w - 1);
      const int y = uniform(0, h - 1);
      const int len = uniform(0, 2) == 0 ? uniform(1, 8) : 1;
      for (int k = 0; k < len && x + k < w; ++k)
        current.SetPixel(x + k, y, palette[static_cast<std::size_t>(uniform(0, 3))]);
    }
    Rect area{0, 0, w, h};
    if (uniform(0, 2) == 0) {
      // In about a third of the rounds the area is random: it may start left of or above the
      // picture, reach past it, or be empty.
      area = Rect{uniform(-10, w), uniform(-10, h), 0, 0};
      area.right = area.left + uniform(0, w + 20);
      area.bottom = area.top + uniform(0, h + 20);
    }
    const int g = uniform(0, 3) == 0 ? uniform(0, 9) : 0;
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(DetectBlocks(current, reference, area, g),
              ReferenceDetect(current, reference, area, g));
  }
}

TEST(ContainsAtTest, ComparesAgainstThePartAtTheOffset) {
  PixelImage big = SolidImage(10, 8, kWhite);
  big.SetPixel(6, 5, kRed);
  // Crop takes left, top, width and height, so the part covers x 4 to 6 and y 3 to 5 with the red
  // pixel at its (2, 2).
  const PixelImage part = big.Crop(4, 3, 3, 3);
  EXPECT_TRUE(ContainsAt(part, big, 4, 3));
  EXPECT_FALSE(ContainsAt(part, big, 3, 3));  // the red pixel falls elsewhere
  EXPECT_TRUE(ContainsAt(big, big, 0, 0));
}

TEST(ContainsAtTest, PartsReachingOutsideAreNeverRead) {
  const PixelImage big = SolidImage(10, 8, kWhite);
  const PixelImage part = SolidImage(3, 3, kWhite);
  // An offset that puts any of the part outside gives false without reading; (7, 5) is the last
  // place a 3 by 3 part fits in 10 by 8.
  EXPECT_FALSE(ContainsAt(part, big, -1, 0));
  EXPECT_FALSE(ContainsAt(part, big, 0, -1));
  EXPECT_FALSE(ContainsAt(part, big, 8, 0));
  EXPECT_FALSE(ContainsAt(part, big, 0, 6));
  EXPECT_TRUE(ContainsAt(part, big, 7, 5));
}

}  // namespace
}  // namespace tesselink
