#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.hpp"
#include "cli/stop_signals.hpp"
#include "cli/terminal_progress.hpp"
#include "generator/generation_pipeline.hpp"

namespace tesselink {

// What a long run of the tool (a generation, an export) is given: a stop on Ctrl-C, SIGTERM
// or SIGHUP (see StopSignals: a second one ends the tool, which writes nothing either, since
// outputs have no names until they are complete), and on a terminal, unless quiet, a progress
// bar on stderr that shows the run's step in the words of `describeStep` (the step's own name
// when none is given). Lives as long as the run.
class TerminalRunHooks {
 public:
  using StepWords = std::string_view (*)(std::string_view step);

  TerminalRunHooks(CommandContext& context, const std::string& label, bool quiet,
                   StepWords describeStep = nullptr);

  const GenerationHooks& Hooks() const { return hooks_; }
  // Erases the progress bar before the run's report is printed.
  void EndProgress();
  bool Interrupted() const { return signals_.Requested(); }

 private:
  StopSignals signals_;
  std::optional<TerminalProgressBar> progress_;
  GenerationHooks hooks_;
};

}  // namespace tesselink
