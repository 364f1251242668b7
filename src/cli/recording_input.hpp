#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "model/recording.hpp"

namespace tesselink::cli {

enum class InputKind {
  kManifest,       // a manifest file, or a folder holding manifest.json
  kProjectFolder,  // a folder holding Index.ini
  kPngFolder,      // a folder of PNG files, taken in name order
  kProjectFile,    // a .tln project file
};

struct InputOptions {
  // Duration of each frame of a folder of PNG files.
  int pngFolderDuration = kNewFrameDuration;
  // A project file is read through a working folder named after this title.
  std::string applicationTitle = kToolName;
  // Where the progress bar of decompressing a project file is drawn; none when null.
  std::ostream* progressOut = nullptr;
};

// The help text of "--duration MS", after the option's name.
std::string DurationOptionHelp();

// The input options of a command: "--duration MS" where the command has it, and the title and
// the progress output (only on a terminal) from how the tool was started.
InputOptions ReadInputOptions(const ParsedArguments& arguments, const CommandContext& context);

// A recording and, for each frame, a name to use in messages (its file where there is one).
struct LoadedRecording {
  Recording recording;
  std::vector<std::string> frameNames;
};

// Tells what kind of recording a path holds; raises an InputError naming the path when it
// holds none.
InputKind DetectInputKind(const std::filesystem::path& input);

// Loads any kind of input. Every frame picture must be a PNG file and all frames must have the
// same size; otherwise an InputError names the frame, the file and the reason.
LoadedRecording LoadRecording(const std::filesystem::path& input, const InputOptions& options = {});

// The PNG files of a folder in name order.
std::vector<std::filesystem::path> PngFilesInNameOrder(const std::filesystem::path& folder);

}  // namespace tesselink::cli
