#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.hpp"
#include "model/file_io.hpp"
#include "model/recording.hpp"

namespace tesselink {

enum class InputKind {
  kManifest,       // a manifest file, or a folder holding manifest.json
  kProjectFolder,  // a folder holding Index.ini
  kPngFolder,      // a folder of PNG files, taken in name order
  kProjectFile,    // a .tln project file
};

struct InputOptions {
  // Duration of each frame of a folder of PNG files.
  int pngFolderDuration = kNewFrameDuration;
  // Where the progress bar of decompressing a project file is drawn; none when null.
  std::ostream* progressOut = nullptr;
};

// The help text of "--duration MS", after the option's name.
std::string DurationOptionHelp();

// The input options of a command: "--duration MS" where the command has it, and the progress
// output (only on a terminal) from how the tool was started.
InputOptions ReadInputOptions(const ParsedArguments& arguments, const CommandContext& context);

// The files a recording was read from, known by identity rather than by name, so that no
// output of the command can replace one of them, whatever path leads to it.
class InputFiles {
 public:
  // Notes a file that was read (nothing happens for a path that leads to no file).
  void Add(const std::filesystem::path& file);
  // Raises an InputError when `output` is one of the files read.
  void CheckNotAnInput(const std::filesystem::path& output) const;

 private:
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::filesystem::path> files_;
};

// A recording and, for each frame, a name to use in messages (its file where there is one).
struct LoadedRecording {
  Recording recording;
  std::vector<std::string> frameNames;
  InputFiles inputs;
};

// Tells what kind of recording a path holds; raises an InputError naming the path when it
// holds none.
InputKind DetectInputKind(const std::filesystem::path& input);

// Loads any kind of input. Every frame picture must be a PNG file and all frames must have the
// same size; otherwise an InputError names the frame, the file and the reason.
LoadedRecording LoadRecording(const std::filesystem::path& input, const InputOptions& options = {});

// The PNG files of a folder in name order.
std::vector<std::filesystem::path> PngFilesInNameOrder(const std::filesystem::path& folder);

}  // namespace tesselink
