#include "cli/terminal_progress.hpp"

#include <algorithm>

namespace tesselink {
namespace {

constexpr int kBarWidth = 40;

}  // namespace

std::string ProgressLine(const std::string& label, std::uint64_t position, std::uint64_t maximum) {
  const std::uint64_t done = std::min(position, maximum);
  const auto perCent =
      maximum == 0 ? 100 : static_cast<int>(static_cast<unsigned __int128>(done) * 100 / maximum);
  const auto filled = perCent * kBarWidth / 100;
  std::string line = label + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  line += "] ";
  const std::string number = std::to_string(perCent);
  line.append(3 - std::min<std::size_t>(3, number.size()), ' ');
  line += number + "%";
  return line;
}

void TerminalProgressView::ShowProgress(std::uint64_t position, std::uint64_t maximum) {
  out_ << '\r' << ProgressLine(label_, position, maximum) << std::flush;
  drawn_ = true;
}

void TerminalProgressView::HideProgress() {
  if (!drawn_) return;
  out_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

TerminalProgress::TerminalProgress(std::ostream* out, std::string label) {
  if (out == nullptr) return;
  view_.emplace(*out, std::move(label));
  display_.emplace(*view_);
}

LzmaProgress TerminalProgress::Callback() {
  if (!display_) return {};
  return [this](std::uint64_t done, std::uint64_t total) { display_->Report(done, total); };
}

}  // namespace tesselink
