#pragma once

#include <filesystem>
#include <string>

#include "editor/file_folders.hpp"
#include "editor/recording_reset.hpp"
#include "editor/recording_spool.hpp"
#include "editor/user_dialogs.hpp"
#include "model/recording.hpp"
#include "project/progress_display.hpp"

namespace tesselink {

// What the project commands read and change in the window besides the recording.
class ProjectWindowState {
 public:
  virtual ~ProjectWindowState() = default;
  // The animation title (on the window, the "Rendered animation title" field).
  virtual std::string AnimationTitle() const = 0;
  virtual void SetAnimationTitle(const std::string& title) = 0;
  // The window's part of emptying the recording (views, thumbnails, buttons).
  virtual ResetHooks RecordingResetHooks() = 0;
  // A recording is there: the commands that need one become available (on the window, the
  // "Edit" and "Generate" page buttons and the save-project button).
  virtual void EnableRecordingCommands() = 0;
  // An import is done: the user goes on to generating the animation (on the window, the
  // Generate page, shown exactly as its page button shows it).
  virtual void GoToGeneration() = 0;
};

// Export and import write no scratch files: the archive is built and read in memory.
struct ProjectCommandSettings {
  std::string appTitle;  // caption of most messages
  // Where the file choices start, and what keeps the folder of each chosen project; it must
  // outlive the commands.
  FolderMemory* folders = nullptr;
  // The spool behind the recording, removed once the recording is saved; none when it has none.
  RecordingSpool* spool = nullptr;
};

// The texts and names the project commands use.
inline constexpr const char* kProductCaption = "Tesselink";
inline constexpr const char* kExportErrorText = "Sorry, an error occurred during project export.";
inline constexpr const char* kImportErrorText = "Sorry, an error occurred during project import:";
inline constexpr const char* kSaveQuestionText =
    "Do you want to save your project before continuing?";

// Export, import and the question to export before a recording is replaced. The commands run
// on the caller's thread from start to end and show the progress of compressing and
// decompressing through `progress`.
class ProjectCommands {
 public:
  ProjectCommands(Recording& recording, UserDialogs& dialogs, ProgressSink& progress,
                  ProjectWindowState& window, ProjectCommandSettings settings);

  // "Export project": asks for a file and writes the recording there.
  void ExportProject();
  // "Import project": asks to save unsaved changes, asks for a file and reads it. A failed
  // import leaves the recording as it was.
  void ImportProject();
  // Opens `file` as the import does once a file is chosen (a project given on the window's
  // command line): asks to save unsaved changes first; a failed open says why and leaves the
  // recording as it was.
  void OpenProject(const std::filesystem::path& file);
  // True when the caller may go on: nothing unsaved, the user answered Yes and the recording
  // was saved, or the user answered No. False on Cancel, and on Yes when the save was cancelled
  // or failed (the recording stays as it is).
  bool MaybeSaveProject();

 private:
  Recording& recording_;
  UserDialogs& dialogs_;
  ProgressSink& progress_;
  ProjectWindowState& window_;
  std::filesystem::path StartFolder() const;
  // Reads `file` and, only when all of it is read, replaces the recording with it.
  void ReadProject(const std::filesystem::path& file);

  ProjectCommandSettings settings_;
};

}  // namespace tesselink
