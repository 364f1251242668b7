#include <iostream>

#include "cli/cli_errors.hpp"
#include "cli/commands.hpp"
#include "cli/manifest.hpp"
#include "cli/sample_scene.hpp"
#include "cli/terminal_text.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kUsage =
    "usage: tesselink-cli sample -o DIR\n\n"
    "Writes a demo recording (PNG frames and manifest.json) into DIR: a contact form being\n"
    "filled in and saved, with cursor moves, clicks and two chapters.\n\n"
    "-o, --output DIR  the folder to write (created when missing)\n";

int RunSample(const ParsedArguments& arguments, CommandContext& context) {
  if (!arguments.Positional().empty()) {
    throw UsageError("unexpected argument \"" + arguments.Positional()[0] + "\"");
  }
  const std::string output = OutputPath(arguments);
  const Recording recording = MakeSampleRecording();
  WriteManifestFolder(recording, output);
  context.out << "Wrote the sample recording (" << CountOf(recording.Count(), "frame") << ") to "
              << output << "\n";
  return 0;
}

}  // namespace

CommandSpec SampleCommand() {
  return {"sample", "write a demo recording to try the other commands on",
          kUsage,   {"--output"},
          {},       &RunSample};
}

}  // namespace tesselink
