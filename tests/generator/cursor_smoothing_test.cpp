/*
 * Tests the cursor-smoothing helpers. SubStepLength turns a smoothing level into milliseconds per
 * sub-step. SubStepCount uses that length, the frame's duration, the distance to the next frame's
 * cursor and whether both frames show a cursor to decide how many sub-steps a frame gets.
 * OutputFrameDuration gives each output frame's time, and SmoothedCursor places the cursor at
 * sub-step j of n between the two frames' positions.
 */
#include "generator/cursor_smoothing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesselink {
namespace {

TScreenshot At(int x, int y, std::int32_t dur = 160, std::string type = "Arrow") {
  TScreenshot frame;
  frame.CurX = x;
  frame.CurY = y;
  frame.Dur = dur;
  frame.CurType = std::move(type);
  return frame;
}

TEST(CursorSmoothingTest, SubStepLengthShrinksWithSmoothing) {
  // The three levels fit 50 - 4 x smoothing: 8 gives 18, 10 gives 10 and 1 gives 46.
  EXPECT_EQ(SubStepLength(8), 18);
  EXPECT_EQ(SubStepLength(10), 10);
  EXPECT_EQ(SubStepLength(1), 46);
}

TEST(CursorSmoothingTest, SubStepCounts) {
  struct Case {
    const char* name;
    std::vector<TScreenshot> frames;
    std::size_t i;
    int smoothing;
    int expected;
  };
  // The distance is straight-line, and it must be more than 6 pixels: 6 gives no sub-steps, while
  // 7 and the diagonal (5, 4) of about 6.4 do. The count is the duration divided by the sub-step
  // length, truncated: 160 / 18 = 8 and 360 / 10 = 36. Durations are capped at one second, so
  // 2147483647 ms gives 1000 / 18 = 55 at level 8 and 1000 / 46 = 21 at level 1.
  const std::vector<Case> cases = {
      {"moves 6 pixels", {At(0, 0), At(6, 0)}, 0, 8, 0},
      {"moves 7 pixels", {At(0, 0), At(7, 0)}, 0, 8, 8},
      {"diagonal just over 6", {At(0, 0), At(5, 4)}, 0, 8, 8},  // 6.4
      {"smoothing off", {At(0, 0), At(100, 0)}, 0, 0, 0},
      {"last frame", {At(0, 0), At(100, 0)}, 1, 8, 0},
      {"no cursor on this frame", {At(0, 0, 160, "None"), At(100, 0)}, 0, 8, 0},
      {"no cursor on the next frame", {At(0, 0), At(100, 0, 160, "None")}, 0, 8, 0},
      {"too short for a sub-step", {At(0, 0, 10), At(100, 0)}, 0, 8, 0},
      {"smoothing 10", {At(0, 0, 360), At(100, 0)}, 0, 10, 36},
      {"negative duration", {At(0, 0, -36), At(100, 0)}, 0, 8, 0},
      // A frame longer than a second moves its cursor in the steps of a one-second frame.
      {"one second at smoothing 10", {At(0, 0, 1000), At(100, 0)}, 0, 10, 100},
      {"two seconds at smoothing 10", {At(0, 0, 2000), At(100, 0)}, 0, 10, 100},
      {"longest duration", {At(0, 0, 2147483647), At(100, 0)}, 0, 8, 55},
      {"longest duration, smoothing 1", {At(0, 0, 2147483647), At(100, 0)}, 0, 1, 21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubStepCount(c.frames, c.i, c.smoothing), c.expected) << c.name;
  }
}

TEST(CursorSmoothingTest, DurationIsSharedOverHalfTheSubSteps) {
  EXPECT_EQ(OutputFrameDuration(160, 8), 32);
  // Zero or one sub-step leaves the duration whole, and a negative duration passes through
  // unchanged.
  EXPECT_EQ(OutputFrameDuration(160, 0), 160);
  EXPECT_EQ(OutputFrameDuration(160, 1), 160);
  EXPECT_EQ(OutputFrameDuration(-36, 0), -36);
}

TEST(CursorSmoothingTest, PositionsAcrossTheWhole32BitRange) {
  const TScreenshot low = At(-2147483647 - 1, 2147483647);
  const TScreenshot high = At(2147483647, -2147483647 - 1);
  // The distance from -2147483648 to 2147483647 is 4294967295, which does not fit an int, yet the
  // midpoint comes out exact: -2147483648 + 4294967295 / 2 = -1, and in y 2147483647 - 2147483647
  // = 0.
  EXPECT_EQ(SmoothedCursor(low, &high, 1, 2), (CursorPosition{-1, 0}));
  EXPECT_EQ(SmoothedCursor(high, &low, 1, 2), (CursorPosition{0, -1}));
  EXPECT_EQ(SmoothedCursor(low, &high, 99, 100), (CursorPosition{2104533974, -2104533975}));
}

TEST(CursorSmoothingTest, PositionsTruncateTowardsZeroInBothDirections) {
  const TScreenshot start = At(200, 50);
  const TScreenshot right = At(300, 50);
  const TScreenshot left = At(100, 50);
  // The offsets are 100 x j / 8 truncated, so j = 1 gives 12 and j = 3 gives 37.
  const std::vector<int> offsets = {0, 12, 25, 37, 50, 62, 75, 87};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(SmoothedCursor(start, &right, j, 8), (CursorPosition{200 + offsets[j], 50}));
    // Moving left gives 200 - 12 rather than 200 - 13: the offset is truncated towards zero, not
    // rounded down.
    EXPECT_EQ(SmoothedCursor(start, &left, j, 8), (CursorPosition{200 - offsets[j], 50}));
  }
  // With no sub-steps or no next frame, the cursor stays at the frame's own position.
  EXPECT_EQ(SmoothedCursor(start, &right, 0, 0), (CursorPosition{200, 50}));
  EXPECT_EQ(SmoothedCursor(start, nullptr, 3, 8), (CursorPosition{200, 50}));
}

}  // namespace
}  // namespace tesselink
