#pragma once

#include <cstdint>

namespace tesselink {

// The surface that shows the progress of compressing or decompressing a project file: in the
// window, a progress bar panel that takes the place of the top button bar.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  // Shows the bar with this position and maximum in place of the button bar and repaints.
  virtual void ShowProgress(std::uint64_t position, std::uint64_t maximum) = 0;
  // Hides the bar and shows the button bar again.
  virtual void HideProgress() = 0;
};

// Whether a report (done, total) moves a bar that stands at `barPosition`: while the bar is
// shown, only steps of more than 2 per mille of the total are worth a repaint.
bool ProgressStepIsVisible(bool barShown, std::uint64_t barPosition, std::uint64_t done,
                           std::uint64_t total);

// Turns the coder's (done, total) reports into bar updates, and hides the bar when the coding
// ends, also through an error (the destructor).
class ProgressDisplay {
 public:
  explicit ProgressDisplay(ProgressView& view) : view_(view) {}
  ~ProgressDisplay() { End(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void Report(std::uint64_t done, std::uint64_t total);
  void End();

 private:
  ProgressView& view_;
  bool shown_ = false;
  std::uint64_t position_ = 0;
};

}  // namespace tesselink
