#pragma once

#include <filesystem>
#include <string>

#include "editor/file_folders.hpp"
#include "editor/project_commands.hpp"
#include "editor/recording_spool.hpp"
#include "model/recording.hpp"

namespace tesselink {

// The recording and what the main window keeps about it, shared by the pages. Everything here
// is used on the user interface thread only.
struct RecordingState {
  // The recording; its Modified() flag says whether it holds changes not in a project file.
  Recording Frames;
  // The spool that the frames of a capture or a recovery live in, until they are saved or
  // discarded.
  RecordingSpool Spool;
  // The executable's name without folder and extension: the working folder's name and the
  // application title written into generated animations.
  std::string AppTitle;
  // The program's name as people read it: the caption of the window, of the countdown notice
  // and of messages, whatever the executable is called.
  std::string Caption = kProductCaption;
  // The folder of the executable.
  std::filesystem::path ProgramFolder;
  // Where each kind of file dialog starts; the main window's, set at start-up.
  FolderMemory* Folders = nullptr;
  // The private working folder for scratch files; empty when it could not be made.
  std::filesystem::path WorkFolder;
  // Started with "-demo" as the first argument.
  bool DemoMode = false;
};

}  // namespace tesselink
