/*
 * Checks that PositionOfFrame gives a frame's 1-based number out of the frame count and its start
 * time as the sum of the earlier frames' durations, and how TimeText formats milliseconds.
 */
#include "model/frame_numbering.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(FrameNumbering, NumberOfCountAndTheMomentTheFrameAppears) {
  Recording recording;
  for (const int duration : {250, 1000, -40, 360}) {
    TScreenshot frame;
    frame.Dur = duration;
    recording.Append(frame);
  }
  // Frame 3 starts at 250 + 1000 + 0 = 1250 ms. The -40 of frame 2 adds nothing, and frame 3's own
  // 360 is never counted.
  const struct {
    std::size_t index;
    const char* number;
    const char* time;
  } cases[] = {
      {0, "1 / 4", "0:00.000"},
      {1, "2 / 4", "0:00.250"},
      {3, "4 / 4", "0:01.250"},  // the negative duration counts as none
  };
  for (const auto& c : cases) {
    const FramePosition position = PositionOfFrame(recording, c.index);
    EXPECT_EQ(position.number, c.number) << c.index;
    EXPECT_EQ(position.time, c.time) << c.index;
  }
  EXPECT_THROW(PositionOfFrame(recording, 4), std::out_of_range);
}

TEST(FrameNumbering, TimesReadAsMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(TimeText(17'400), "0:17.400");
  EXPECT_EQ(TimeText(61'005), "1:01.005");
  // 3'723'004 ms is 1 h, 2 min and 3.004 s, so an hour field appears, while 61'005 shows none.
  EXPECT_EQ(TimeText(3'723'004), "1:02:03.004");
  EXPECT_EQ(TimeText(-5), "0:00.000");
}

}  // namespace
}  // namespace tesselink
