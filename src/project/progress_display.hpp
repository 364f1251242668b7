#pragma once

#include <cstdint>

namespace tesselink {

// Where a long job shows how far it has come: in the window a progress bar that stands in for
// the top button bar while a project is written or read, on a terminal a bar on one line.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // `done` of `total` units are done; the first report shows the progress.
  virtual void ReportProgress(std::uint64_t done, std::uint64_t total) = 0;
  // The job has ended, also through an error: the progress is no longer shown.
  virtual void EndProgress() = 0;
};

// Whether a report (done, total) moves a bar that stands at `barPosition`: while the bar is
// shown, only steps of more than 2 per mille of the total are worth a repaint.
bool ProgressStepIsVisible(bool barShown, std::uint64_t barPosition, std::uint64_t done,
                           std::uint64_t total);

// Passes the coder's (done, total) reports on to a sink in steps above 2 per mille, and ends
// the progress when the coding ends, also through an error (the destructor).
class ProgressDisplay {
 public:
  explicit ProgressDisplay(ProgressSink& sink) : sink_(sink) {}
  ~ProgressDisplay() { End(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void Report(std::uint64_t done, std::uint64_t total);
  void End();

 private:
  ProgressSink& sink_;
  bool shown_ = false;
  std::uint64_t position_ = 0;
};

}  // namespace tesselink
