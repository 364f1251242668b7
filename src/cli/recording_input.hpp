#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
  int pngFolderDuration = 360;
};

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
