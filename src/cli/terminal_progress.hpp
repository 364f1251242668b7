#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "project/lzma_stream.hpp"
#include "project/progress_display.hpp"

namespace tesselink {

// Draws the progress of compressing or decompressing on a text terminal: one line, redrawn in
// place ("Compressing [#####.....]  50%"), erased when hidden.
class TerminalProgressView : public ProgressView {
 public:
  TerminalProgressView(std::ostream& out, std::string label)
      : out_(out), label_(std::move(label)) {}

  void ShowProgress(std::uint64_t position, std::uint64_t maximum) override;
  void HideProgress() override;

 private:
  std::ostream& out_;
  std::string label_;
  bool drawn_ = false;
};

// A progress bar on `out` for one compression or decompression, or nothing when `out` is null
// (not a terminal). The bar is erased when this goes out of scope.
class TerminalProgress {
 public:
  TerminalProgress(std::ostream* out, std::string label);

  // The callback to hand to the LZMA coder.
  LzmaProgress Callback();

 private:
  std::optional<TerminalProgressView> view_;
  std::optional<ProgressDisplay> display_;
};

// The line that the view draws for this position (without the carriage return).
std::string ProgressLine(const std::string& label, std::uint64_t position, std::uint64_t maximum);

}  // namespace tesselink
