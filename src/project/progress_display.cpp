/*
 * Filters progress reports so that the sink is only called when the bar would visibly move, and
 * ends a shown bar once.
 */
#include "project/progress_display.hpp"

namespace tesselink {

bool ProgressStepIsVisible(bool barShown, std::uint64_t barPosition, std::uint64_t done,
                           std::uint64_t total) {
  // The first report always reaches the sink.
  if (!barShown) return true;
  const std::uint64_t distance = barPosition > done ? barPosition - done : done - barPosition;
  if (total == 0) return distance != 0;
  // With a total of 1000, a distance of 3 is shown and a distance of 2 is not. The 128-bit product
  // avoids overflow.
  const auto perMille = static_cast<unsigned __int128>(distance) * 1000 / total;
  return perMille > 2;
}

void ProgressDisplay::Report(std::uint64_t done, std::uint64_t total) {
  if (!ProgressStepIsVisible(shown_, position_, done, total)) return;
  position_ = done;
  shown_ = true;
  sink_.ReportProgress(done, total);
}

void ProgressDisplay::End() {
  if (!shown_) return;
  shown_ = false;
  position_ = 0;
  sink_.EndProgress();
}

}  // namespace tesselink
