/*
 * Implements the "sample" command. It refuses any positional argument and opens the output given
 * by -o before building the demo recording, so an unwritable path fails before any drawing. It
 * then builds the frames with MakeSampleRecording, writes them, and reports the frame count and
 * the output path.
 */
#include <iostream>

#include "cli/cli_errors.hpp"
#include "cli/commands.hpp"
#include "cli/recording_output.hpp"
#include "cli/sample_scene.hpp"
#include "cli/terminal_text.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kUsage =
    "usage: tesselink-cli sample -o OUTPUT\n\n"
    "Writes a demo recording: a contact form being filled in and saved, with cursor moves,\n"
    "clicks and two chapters.\n\n"
    "-o, --output OUTPUT  a project file (a name ending with .tln) or a folder of PNG files\n"
    "                     and manifest.json (a name without extension; created when missing)\n";

int RunSample(const ParsedArguments& arguments, CommandContext& context) {
  if (!arguments.Positional().empty()) {
    throw UsageError("unexpected argument \"" + arguments.Positional()[0] + "\"");
  }
  RecordingOutput output(OutputPath(arguments), "sample");
  const Recording recording = MakeSampleRecording();
  // A null progress stream means no compression bar is drawn. If the write fails, the error says
  // where the frames were kept instead.
  output.Write(recording, nullptr);
  context.out << "Wrote the sample recording (" << CountOf(recording.Count(), "frame") << ") to "
              << output.Path().string() << "\n";
  return 0;
}

}  // namespace

CommandSpec SampleCommand() {
  return {"sample", "write a demo recording to try the other commands on",
          kUsage,   {"--output"},
          {},       &RunSample};
}

}  // namespace tesselink
