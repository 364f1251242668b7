#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/recording.hpp"
#include "project/progress_display.hpp"

namespace tesselink {

enum class MessageIcon { kInformation, kExclamation, kQuestion };
enum class Answer { kYes, kNo, kCancel };

// A system-modal message box. `stayOnTop` boxes stay above other windows; the others are
// brought to the foreground.
struct MessageBoxRequest {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::kInformation;
  bool stayOnTop = false;
};

// A file dialog: its title, filter ("Description|*.ext"), default extension, the folder it
// starts in and the file name it proposes. Neither dialog adds the file to the recent list.
struct FileDialogRequest {
  std::string title;
  std::string filter;
  std::string defaultExtension;
  std::filesystem::path initialFolder;
  std::string fileName;
  bool fileMustExist = false;
  bool askBeforeOverwrite = false;
};

// What the main window supplies to the project commands.
class ProjectWindow : public ProgressView {
 public:
  // The chosen file, or nothing when the user cancels.
  virtual std::optional<std::filesystem::path> AskSaveFileName(const FileDialogRequest&) = 0;
  virtual std::optional<std::filesystem::path> AskOpenFileName(const FileDialogRequest&) = 0;
  virtual void ShowMessage(const MessageBoxRequest&) = 0;
  // Yes, No or Cancel; closing the box counts as Cancel.
  virtual Answer AskYesNoCancel(const MessageBoxRequest&) = 0;

  // The "Rendered animation title" field of the Generate page.
  virtual std::string AnimationTitle() const = 0;
  virtual void SetAnimationTitle(const std::string& title) = 0;

  // The window's part of emptying the recording (views, thumbnails, buttons).
  virtual ResetHooks RecordingResetHooks() = 0;
  // Enables the "Edit" and "Generate" page buttons and the save-project button.
  virtual void EnableRecordingCommands() = 0;
  // Shows the Generate page exactly as its page button does.
  virtual void ShowGeneratePage() = 0;
};

struct ProjectCommandSettings {
  std::string appTitle;                 // caption of most messages
  std::filesystem::path programFolder;  // where the dialogs start
  std::filesystem::path workFolder;     // scratch files of export and import
};

// The texts and names the project commands use.
inline constexpr const char* kDefaultAnimationTitle = "Sample project";
inline constexpr const char* kProductCaption = "Tesselink";
inline constexpr const char* kExportErrorText = "Sorry, an error occured during project export.";
inline constexpr const char* kImportErrorText = "Sorry, an error occured during project import:";
inline constexpr const char* kSaveQuestionText =
    "Do you want to save your project before continuing?";

// Export, import and the question to export before a recording is replaced.
class ProjectCommands {
 public:
  ProjectCommands(Recording& recording, ProjectWindow& window, ProjectCommandSettings settings);

  // "Export project": asks for a file and writes the recording there.
  void ExportProject();
  // "Import project": asks to save unsaved changes, asks for a file and reads it. A failed
  // import leaves the recording as it was.
  void ImportProject();
  // True when the caller may go on: nothing unsaved, or the user answered Yes (whatever the
  // export gives) or No. False on Cancel.
  bool MaybeSaveProject();

 private:
  Recording& recording_;
  ProjectWindow& window_;
  ProjectCommandSettings settings_;
};

}  // namespace tesselink
