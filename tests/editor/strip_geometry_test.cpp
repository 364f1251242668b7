#include "editor/strip_geometry.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(StripGeometry, ThumbnailSizeKeepsTheFramesShapeInside80By60) {
  const struct {
    int w, h;
    ThumbnailSize size;
  } cases[] = {{1600, 900, {80, 45}},  {800, 600, {80, 60}}, {600, 800, {45, 60}},
               {1920, 1080, {80, 45}}, {40, 30, {80, 60}},   {5000, 10, {80, 1}},
               {1, 1000, {1, 60}},     {81, 60, {80, 60}}};
  for (const auto& c : cases) {
    EXPECT_EQ(ThumbnailSizeFor(c.w, c.h), c.size) << c.w << " x " << c.h;
  }
}

TEST(StripGeometry, CellsSelectionFrameAndHitTesting) {
  EXPECT_EQ(ThumbnailCell(0), (Rect{2, 2, 82, 62}));
  EXPECT_EQ(ThumbnailCell(3), (Rect{266, 2, 346, 62}));
  EXPECT_EQ(SelectionFrame(3), (Rect{264, 0, 348, 64}));
  EXPECT_EQ(HoverFrame(ThumbnailCell(3)), (Rect{265, 1, 347, 63}));
  EXPECT_EQ(StripRange(1), 92);
  EXPECT_EQ(StripRange(3000), 264004);
  EXPECT_EQ(StripPage(616), 600);

  const struct {
    int x, y, frame;
  } points[] = {{2, 2, 0},   {81, 61, 0}, {82, 30, -1}, {89, 30, -1}, {90, 30, 1},
                {1, 30, -1}, {50, 1, -1}, {50, 62, -1}, {266, 2, 3},  {354, 30, -1}};
  for (const auto& p : points) {
    EXPECT_EQ(ThumbnailAt(p.x, p.y, 4), p.frame) << p.x << ", " << p.y;
  }
}

TEST(StripGeometry, SelectionScrollsIntoViewWith8PixelsToSpare) {
  const struct {
    std::size_t frame;
    int position, page, expected;
  } cases[] = {
      {20, 0, 600, 1252},   // right of the view: 88 x 20 + 84 - 600 + 8
      {6, 0, 600, 20},      // partly right of it: 528 + 84 - 600 + 8
      {3, 0, 600, 0},       // in view: unchanged
      {2, 300, 600, 168},   // left of the view: 88 x 2 - 8
      {0, 100, 600, -8},    // the scroll bar keeps it at 0
      {10, 880, 600, 880},  // exactly at the left edge: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScrollToShow(c.frame, c.position, c.page), c.expected) << "frame " << c.frame;
  }
}

// An 800 x 600 recording on the Edit page of a window on a 1920 x 1080 screen.
WindowFitInput AnEditPageOnAFullHdScreen() {
  WindowFitInput in;
  in.screenWidth = 1920;
  in.screenHeight = 1080;
  in.minimumWidth = 712;
  in.minimumHeight = 568;
  in.pictureWidth = 800;
  in.pictureHeight = 600;
  in.panelWidth = 160;
  in.previousWidth = 36;
  in.nextWidth = 36;
  in.heightAroundView = 300;
  return in;
}

TEST(StripGeometry, TheWindowGrowsAndShrinksWithTheFrameWithinTheScreen) {
  WindowFitInput in = AnEditPageOnAFullHdScreen();
  // 800 + 160 + 72 + 86 = 1118 wide; 600 + 300 + 16 = 916 high; centred above the task bar.
  EXPECT_EQ(FitWindow(in), (Rect{401, 42, 401 + 1118, 42 + 916}));
  EXPECT_FALSE(FitFillsScreen(in));

  in.pictureWidth = 3840;  // wider and taller than the screen: the screen less the task bar
  in.pictureHeight = 2160;
  EXPECT_EQ(FitWindow(in), (Rect{0, 0, 1920, 1000}));
  EXPECT_TRUE(FitFillsScreen(in));
  in.pictureHeight = 200;  // as wide as the screen is enough
  EXPECT_TRUE(FitFillsScreen(in));
  in.pictureHeight = 2160;

  in.pictureWidth = 100;  // a smaller recording: back to the smallest window
  in.pictureHeight = 50;
  in.screenWidth = 1921;  // odd sizes round toward zero
  EXPECT_EQ(FitWindow(in), (Rect{604, 216, 604 + 712, 216 + 568}));
  in.pictureWidth = 0;  // another page, or no frame: the smallest window too
  in.pictureHeight = 0;
  EXPECT_EQ(FitWindow(in), (Rect{604, 216, 604 + 712, 216 + 568}));
}

TEST(StripGeometry, TheWindowManagersFrameCountsInTheFit) {
  WindowFitInput in = AnEditPageOnAFullHdScreen();
  in.frameWidth = 8;  // 4 px borders and a 26 px title bar
  in.frameHeight = 30;
  // 1118 + 8 wide and 916 + 30 high outside, centred above the task bar.
  EXPECT_EQ(FitWindow(in), (Rect{397, 27, 397 + 1126, 27 + 946}));
  in.pictureWidth = 0;  // the smallest window keeps its inside size too
  EXPECT_EQ(FitWindow(in), (Rect{600, 201, 600 + 720, 201 + 598}));

  // A recording whose inside just fits above the task bar (674 + 316 = 990 of 1000): with its
  // title bar the window would not, so the outside is held to the screen less the task bar.
  in.pictureWidth = 800;
  in.pictureHeight = 674;
  EXPECT_EQ(FitWindow(in), (Rect{397, 0, 397 + 1126, 1000}));
  EXPECT_TRUE(FitFillsScreen(in));
}

}  // namespace
}  // namespace tesselink
