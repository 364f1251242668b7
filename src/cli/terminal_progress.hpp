#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "project/lzma_stream.hpp"
#include "project/progress_display.hpp"

namespace tesselink {

// The one progress bar of the tool: a line on a terminal, redrawn in place
// ("Compressing [#####.....]  50%", then the current step when there is one), erased at the
// end. Redraws come at most every `redrawInterval`, except the first and the last.
class TerminalProgressBar : public ProgressSink {
 public:
  TerminalProgressBar(std::ostream& out, std::string label,
                      std::chrono::milliseconds redrawInterval = std::chrono::milliseconds(0));
  ~TerminalProgressBar() override { EndProgress(); }
  TerminalProgressBar(const TerminalProgressBar&) = delete;
  TerminalProgressBar& operator=(const TerminalProgressBar&) = delete;

  void ReportProgress(std::uint64_t done, std::uint64_t total) override;
  // Erases the line.
  void EndProgress() override;
  // The text after the percentage (the step a long job is at).
  void SetDetail(std::string_view detail);

 private:
  void Draw(bool force);

  std::ostream& out_;
  std::string label_;
  std::chrono::milliseconds redrawInterval_;
  std::string detail_;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 1;  // before the first report the bar stands at 0%
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_;
};

// A bar for one compression or decompression, or nothing when `out` is null (not a terminal).
// The bar is erased when this goes out of scope.
class TerminalProgress {
 public:
  TerminalProgress(std::ostream* out, std::string label);

  // The callback to hand to the LZMA coder.
  LzmaProgress Callback();

 private:
  std::optional<TerminalProgressBar> bar_;
  std::optional<ProgressDisplay> display_;
};

// The line that the bar draws for this position (without the carriage return and the detail).
std::string ProgressLine(const std::string& label, std::uint64_t position, std::uint64_t maximum);

}  // namespace tesselink
