/*
 * Loads a recording from any input LoadRecording accepts and writes it either as one project file
 * (when OUT ends with .tln) or as a project folder. Before anything is written, every path the
 * output could take is checked against the files that were read, so the pack never overwrites its
 * own input. Usage builds the help text once; PackCommand registers the command, its options and
 * RunPack.
 */
#include <iostream>

#include "cli/commands.hpp"
#include "cli/recording_input.hpp"
#include "cli/terminal_progress.hpp"
#include "cli/terminal_text.hpp"
#include "project/project_file.hpp"
#include "project/project_folder.hpp"

namespace tesselink {
namespace {

// A static text: the command keeps a view of it.
const std::string& Usage() {
  static const std::string usage =
      "usage: tesselink-cli pack INPUT -o OUT [--duration MS]\n\n"
      "Writes a recording as a project folder (Index.ini, Im<N>.png, CurPic<N>.bmp), or as a\n"
      "project file when OUT ends with .tln.\n\n"
      "INPUT             a manifest, a project folder, a project file or a folder of PNG files\n"
      "-o, --output OUT  the project folder to write (created when missing), or the .tln file\n"
      "--duration MS     " +
      DurationOptionHelp() + "\n";
  return usage;
}

int RunPack(const ParsedArguments& arguments, CommandContext& context) {
  const std::string input = SingleInput(arguments);
  const std::string output = OutputPath(arguments);
  LoadedRecording loaded = LoadRecording(input, ReadInputOptions(arguments, context));
  // A .tln output is a single file, so only that path is checked; its parent folder is created
  // before saving, and progress is drawn only when stderr is a terminal.
  if (HasProjectFileExtension(output)) {
    loaded.inputs.CheckNotAnInput(output);
    CreateFolderOf(output);
    TerminalProgress progress(context.errIsTerminal ? &context.err : nullptr, "Compressing");
    SaveProjectFile(loaded.recording, output, progress.Callback());
  } else {
    // Every name the folder could be given must not be one of the files read.
    const std::filesystem::path folder = output;
    loaded.inputs.CheckNotAnInput(folder / kIndexEntryName);
    // Each frame index gives one picture entry name and one cursor-picture entry name; all of them
    // are checked before WriteProjectFolder writes anything.
    for (std::size_t i = 0; i < loaded.recording.Count(); ++i) {
      loaded.inputs.CheckNotAnInput(folder / PictureEntryName(i));
      loaded.inputs.CheckNotAnInput(folder / CursorPictureEntryName(i));
    }
    WriteProjectFolder(loaded.recording, output);
  }
  context.out << "Wrote " << CountOf(loaded.recording.Count(), "frame") << " to " << output << "\n";
  return 0;
}

}  // namespace

CommandSpec PackCommand() {
  return {"pack",  "write a recording as a project", Usage(), {"--output", "--duration"}, {},
          &RunPack};
}

}  // namespace tesselink
