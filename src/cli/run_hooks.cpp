#include "cli/run_hooks.hpp"

#include <algorithm>
#include <chrono>

namespace tesselink {

TerminalRunHooks::TerminalRunHooks(CommandContext& context, const std::string& label, bool quiet,
                                   StepWords describeStep) {
  hooks_.cancelRequested = [this] { return signals_.Requested(); };
  if (!context.errIsTerminal || quiet) return;
  // The run reports every frame and every step; a tenth of a second between redraws is
  // enough to watch.
  progress_.emplace(context.err, label, std::chrono::milliseconds(100));
  hooks_.stepStarted = [this, describeStep](std::string_view step) {
    progress_->SetDetail(describeStep ? describeStep(step) : step);
  };
  hooks_.progress = [this](int position, int maximum) {
    progress_->ReportProgress(static_cast<std::uint64_t>(std::max(position, 0)),
                              static_cast<std::uint64_t>(std::max(maximum, 0)));
  };
}

void TerminalRunHooks::EndProgress() {
  if (progress_) progress_->EndProgress();
}

}  // namespace tesselink
