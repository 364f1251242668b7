#pragma once

#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "cli/stop_signals.hpp"
#include "cli/terminal_progress.hpp"
#include "generator/generation_pipeline.hpp"

namespace tesselink::cli {

// What a long run of the tool (a generation, an export) is given: a stop on Ctrl-C, SIGTERM
// or SIGHUP (see InterruptCatcher), and on a terminal, unless quiet, a progress bar on stderr
// that shows the run's step. Lives as long as the run.
class TerminalRunHooks {
 public:
  TerminalRunHooks(CommandContext& context, const std::string& label, bool quiet);

  const GenerationHooks& Hooks() const { return hooks_; }
  // Erases the progress bar before the run's report is printed.
  void EndProgress();
  bool Interrupted() const { return interrupt_.Requested(); }

 private:
  InterruptCatcher interrupt_;
  std::optional<TerminalProgressBar> progress_;
  GenerationHooks hooks_;
};

}  // namespace tesselink::cli
