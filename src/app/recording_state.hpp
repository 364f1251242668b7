#pragma once

#include <filesystem>
#include <string>

#include "model/recording.hpp"

namespace tesselink {

// The recording and what the main window keeps about it, shared by the pages. Everything here
// is used on the user interface thread only.
struct RecordingState {
  // The recording; its Modified() flag says whether it holds changes not in a project file.
  Recording Frames;
  // The executable's name without folder and extension: the window caption, the working
  // folder's name and the caption of most messages.
  std::string AppTitle;
  // The folder of the executable, where the file dialogs start.
  std::filesystem::path ProgramFolder;
  // The private working folder for scratch files; empty when it could not be made.
  std::filesystem::path WorkFolder;
  // Started with "-demo" as the first argument.
  bool DemoMode = false;
};

}  // namespace tesselink
