/*
 * Tests how FrameViewScale fits a picture into a view. It shrinks by whichever of width or height
 * needs the smaller factor and never enlarges. It shows the picture one to one when asked or when
 * the view has no size yet. It maps points between picture and view.
 */
#include "editor/frame_view_scale.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(FrameViewScale, LargeFramesShrinkToTheViewSmallOnesAndOneToOneKeepTheirSize) {
  const struct {
    int width, height, viewWidth, viewHeight;
    bool actualSize;
    int shownWidth, shownHeight;
  } cases[] = {
      {1920, 1080, 960, 720, false, 960, 540},  // the width decides
      {800, 1600, 960, 400, false, 200, 400},   // the height decides
      {400, 300, 960, 720, false, 400, 300},    // fits already: never enlarged
      {1920, 1080, 960, 720, true, 1920, 1080},
      {1920, 1080, 0, 0, false, 1920, 1080},  // a view not laid out yet
  };
  for (const auto& c : cases) {
    const FrameViewScale scale(c.width, c.height, c.viewWidth, c.viewHeight, c.actualSize);
    EXPECT_EQ(scale.ShownWidth(), c.shownWidth) << c.width << "x" << c.height;
    EXPECT_EQ(scale.ShownHeight(), c.shownHeight) << c.width << "x" << c.height;
  }
}

TEST(FrameViewScale, ACursorBoxSurvivesTheWayThroughTheView) {
  const FrameViewScale half(1920, 1080, 960, 720, false);
  // At half scale, points are halved going in and doubled coming back, negative ones included.
  EXPECT_EQ(half.ToView({100, -40}), (Point{50, -20}));
  EXPECT_EQ(half.ToPicture({50, -20}), (Point{100, -40}));
  // The width sets a factor of 1000/3000 = 1/3, which also applies to the height, although 900
  // would fit as it is.
  const FrameViewScale third(3000, 900, 1000, 900, false);
  for (const Point box : {Point{0, 0}, Point{1234, 567}, Point{2999, -32}}) {
    const Point back = third.ToPicture(third.ToView(box));
    EXPECT_LE(std::abs(back.x - box.x), 2) << box.x;  // one view pixel is three picture pixels
    EXPECT_LE(std::abs(back.y - box.y), 2) << box.y;
  }
}

}  // namespace
}  // namespace tesselink
