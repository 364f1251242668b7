/*
 * Tests the progress display that sits between a coder and a view. ProgressStepIsVisible decides
 * from the last shown position, the new count and the total whether a repaint is worth it.
 * ProgressDisplay forwards visible steps to a ProgressSink and ends the display when it is
 * destroyed, also during stack unwinding. The last test drives a real LZMA encoding through the
 * display and checks that the shown positions only grow.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "project/lzma_stream.hpp"
#include "project/progress_display.hpp"

namespace tesselink {
namespace {

// After the first report, the distance between position and done, in either direction, is taken in
// whole per mille of total, rounded down, and must reach 3. A zero total never shows, and a total
// near 2^64 must not overflow: half of it is 500 per mille.
TEST(ProgressStep, MovesOnlyAboveTwoPerMille) {
  struct Case {
    bool shown;
    std::uint64_t position, done, total;
    bool visible;
  };
  const Case cases[] = {
      {false, 0, 0, 1000, true},      // the first report always shows the bar
      {true, 0, 2, 1000, false},      // 2 per mille: not worth a repaint
      {true, 0, 3, 1000, true},       // 3 per mille
      {true, 500, 498, 1000, false},  // backwards counts by distance
      {true, 500, 497, 1000, true},
      {true, 0, 2999, 1000000, false},  // 2.999 per mille rounds down to 2
      {true, 0, 3000, 1000000, true},
      {true, 0, 0, 0, false},              // nothing to do, nothing to show
      {true, 0, ~0ull >> 1, ~0ull, true},  // no overflow in the product
      {true, 1, 2, ~0ull, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressStepIsVisible(c.shown, c.position, c.done, c.total), c.visible)
        << c.shown << " " << c.position << " " << c.done << " " << c.total;
  }
}

class RecordingView : public ProgressSink {
 public:
  // Records each call as text so a test can compare the whole call sequence at once.
  void ReportProgress(std::uint64_t position, std::uint64_t maximum) override {
    events.push_back("show " + std::to_string(position) + "/" + std::to_string(maximum));
  }
  void EndProgress() override { events.push_back("hide"); }
  std::vector<std::string> events;
};

TEST(ProgressDisplay, ShowsStepsAndHidesAtTheEnd) {
  RecordingView view;
  {
    ProgressDisplay display(view);
    // Traced: 0/1000 shows as the first report, 2/1000 is only 2 per mille away and is dropped,
    // 10/1000 shows, 1000/1000 shows, and leaving the block adds hide.
    display.Report(0, 1000);
    display.Report(2, 1000);
    display.Report(10, 1000);
    display.Report(1000, 1000);
  }
  EXPECT_EQ(view.events,
            (std::vector<std::string>{"show 0/1000", "show 10/1000", "show 1000/1000", "hide"}));
}

TEST(ProgressDisplay, HidesWhenTheCodingFails) {
  RecordingView view;
  try {
    ProgressDisplay display(view);
    display.Report(0, 10);
    // The throw destroys the display during unwinding, which must still end the progress.
    throw std::runtime_error("disk full");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(view.events, (std::vector<std::string>{"show 0/10", "hide"}));
}

TEST(ProgressDisplay, BarNeverGoesBackWhileALargeProjectIsCompressed) {
  std::vector<std::uint64_t> positions;
  class PositionView : public ProgressSink {
   public:
    explicit PositionView(std::vector<std::uint64_t>& p) : positions_(p) {}
    void ReportProgress(std::uint64_t position, std::uint64_t) override {
      positions_.push_back(position);
    }
    void EndProgress() override { hidden = true; }
    bool hidden = false;

   private:
    std::vector<std::uint64_t>& positions_;
  } positionView(positions);
  // Each byte is the low byte of i * 7 / 5, over three million bytes.
  std::vector<std::uint8_t> data(3'000'000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 / 5);
  {
    ProgressDisplay display(positionView);
    EncodeLzmaStream(data, [&](std::uint64_t d, std::uint64_t t) { display.Report(d, t); });
    EXPECT_FALSE(positionView.hidden) << "the panel stays until the end";
  }
  EXPECT_TRUE(positionView.hidden);
  // Steps of at least 3 per mille allow about 333 positions in a whole run; at least 100 shows the
  // bar moved steadily.
  ASSERT_GE(positions.size(), 100u);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), data.size());
}

}  // namespace
}  // namespace tesselink
