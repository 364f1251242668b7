/*
 * Draws a one-line percentage bar that is redrawn in place with a carriage return and an
 * erase-to-end-of-line escape. ProgressLine formats the line. TerminalProgressBar keeps the latest
 * counts and detail text and limits how often it redraws. TerminalProgress routes an LZMA progress
 * callback through a ProgressDisplay to a bar, or hands out an empty callback when it has no
 * stream.
 */
#include "cli/terminal_progress.hpp"

#include <algorithm>

namespace tesselink {
namespace {

constexpr int kBarWidth = 40;
// Longer lines would wrap on a narrow terminal, and a wrapped line cannot be redrawn in place.
constexpr std::size_t kMaxLineLength = 100;

}  // namespace

std::string ProgressLine(const std::string& label, std::uint64_t position, std::uint64_t maximum) {
  // A position past the maximum counts as the maximum, so the percentage never passes 100.
  const std::uint64_t done = std::min(position, maximum);
  // The product is taken in 128 bits so that done * 100 cannot overflow. A maximum of 0 reads as
  // complete. For example, 3 of 8 gives 300 / 8 = 37.
  const auto perCent =
      maximum == 0 ? 100 : static_cast<int>(static_cast<unsigned __int128>(done) * 100 / maximum);
  // For 37%, 37 * 40 / 100 = 14 '#' and 26 '.'.
  const auto filled = perCent * kBarWidth / 100;
  std::string line = label + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  line += "] ";
  const std::string number = std::to_string(perCent);
  // Pads the number to three columns so that "7%" and "100%" end in the same column.
  line.append(3 - std::min<std::size_t>(3, number.size()), ' ');
  line += number + "%";
  return line;
}

TerminalProgressBar::TerminalProgressBar(std::ostream& out, std::string label,
                                         std::chrono::milliseconds redrawInterval)
    : out_(out), label_(std::move(label)), redrawInterval_(redrawInterval) {}

void TerminalProgressBar::ReportProgress(std::uint64_t done, std::uint64_t total) {
  done_ = done;
  total_ = total;
  // The report that reaches the total is always drawn, even inside the redraw interval.
  Draw(done >= total);
}

void TerminalProgressBar::SetDetail(std::string_view detail) {
  detail_ = detail;
  Draw(false);
}

void TerminalProgressBar::Draw(bool force) {
  const auto now = std::chrono::steady_clock::now();
  // The first draw is never held back, because drawn_ starts false.
  if (!force && drawn_ && now - lastDraw_ < redrawInterval_) return;
  lastDraw_ = now;
  std::string line = ProgressLine(label_, done_, total_);
  if (!detail_.empty()) line += "  " + detail_;
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  // "\x1b[K" erases whatever a longer earlier line left behind.
  out_ << '\r' << line << "\x1b[K" << std::flush;
  drawn_ = true;
}

void TerminalProgressBar::EndProgress() {
  // When nothing was drawn, nothing is erased. Resetting drawn_ makes the next draw go through at
  // once.
  if (!drawn_) return;
  out_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

TerminalProgress::TerminalProgress(std::ostream* out, std::string label) {
  if (out == nullptr) return;
  bar_.emplace(*out, std::move(label));
  // display_ refers to *bar_. It is declared after bar_, so it is destroyed first.
  display_.emplace(*bar_);
}

LzmaProgress TerminalProgress::Callback() {
  if (!display_) return {};
  // The callback captures this, so it must not be called after this object is gone.
  return [this](std::uint64_t done, std::uint64_t total) { display_->Report(done, total); };
}

}  // namespace tesselink
