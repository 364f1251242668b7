/*
 * Implements the unpack command. It takes one input recording and an output folder from --output,
 * loads the recording, writes its frames and manifest into the folder and reports the frame count.
 * UnpackCommand bundles the name, summary, usage text, the one value option and the runner for the
 * command table.
 */
#include <iostream>

#include "cli/commands.hpp"
#include "cli/manifest.hpp"
#include "cli/recording_input.hpp"
#include "cli/terminal_text.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kUsage =
    "usage: tesselink-cli unpack PROJECT -o DIR\n\n"
    "Writes a project's frames as PNG files, its cursor pictures as BMP files and a\n"
    "manifest.json into DIR; 'pack' of that folder gives back the same recording.\n\n"
    "PROJECT           a project folder or a project file (.tln); any other recording works\n"
    "                  too\n"
    "-o, --output DIR  the folder to write (created when missing)\n";

int RunUnpack(const ParsedArguments& arguments, CommandContext& context) {
  const std::string input = SingleInput(arguments);
  const std::string output = OutputPath(arguments);
  const LoadedRecording loaded = LoadRecording(input, ReadInputOptions(arguments, context));
  WriteManifestFolder(loaded.recording, output, loaded.inputs);
  context.out << "Wrote " << CountOf(loaded.recording.Count(), "frame") << " and "
              << kManifestFileName << " to " << output << "\n";
  // Returns 0, the exit status the tool's help lists as "done".
  return 0;
}

}  // namespace

CommandSpec UnpackCommand() {
  // Listing "--output" as the only value option, with no flags, also makes the bash completion
  // offer "-o" and complete a path after it.
  return {"unpack", "write a project's frames as PNG files and a manifest",
          kUsage,   {"--output"},
          {},       &RunUnpack};
}

}  // namespace tesselink
