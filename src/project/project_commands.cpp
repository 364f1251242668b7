/*
 * Connects the window's dialogs and message boxes to reading and writing project files.
 * ExportProject proposes a name, writes the recording with a progress display and reports the
 * outcome. ImportProject first runs MaybeSaveProject, then reads the chosen file into a separate
 * Recording. The current recording is replaced only after that read succeeds. MaybeSaveProject
 * asks Yes/No/Cancel only when the recording is modified.
 */
#include "project/project_commands.hpp"

#include <exception>

#include "project/project_file.hpp"

namespace tesselink {
namespace {

// Both dialogs use this as their default extension, and the save dialog appends it to the proposed
// file name.
constexpr const char* kProjectExtension = ".tln";

FileDialogRequest SaveDialog(const std::filesystem::path& folder, const std::string& fileName) {
  FileDialogRequest request;
  request.title = "Save project file as...";
  request.filter = "Project files|*.tln";
  request.defaultExtension = kProjectExtension;
  request.initialFolder = folder;
  request.fileName = fileName;
  request.askBeforeOverwrite = true;
  return request;
}

FileDialogRequest OpenDialog(const std::filesystem::path& folder) {
  FileDialogRequest request;
  request.title = "Open a previously exported project";
  request.filter = "Project file|*.tln";
  request.defaultExtension = kProjectExtension;
  request.initialFolder = folder;
  request.fileMustExist = true;
  return request;
}

// The callable holds the display by reference, so it must not outlive it; each call site uses it
// only within the scope of that display.
LzmaProgress ProgressOf(ProgressDisplay& display) {
  return [&display](std::uint64_t done, std::uint64_t total) { display.Report(done, total); };
}

}  // namespace

ProjectCommands::ProjectCommands(Recording& recording, ProjectWindow& window,
                                 ProjectCommandSettings settings)
    : recording_(recording), window_(window), settings_(std::move(settings)) {}

void ProjectCommands::ExportProject() {
  // An empty title becomes the default, so the proposed name is "Sample project.tln".
  if (window_.AnimationTitle().empty()) window_.SetAnimationTitle(kDefaultAnimationTitle);
  const std::optional<std::filesystem::path> chosen = window_.AskSaveFileName(
      SaveDialog(settings_.programFolder, window_.AnimationTitle() + kProjectExtension));
  if (!chosen) return;
  // A title still at the default takes the chosen file's stem, so "Demo.tln" gives the title
  // "Demo".
  if (window_.AnimationTitle() == kDefaultAnimationTitle) {
    window_.SetAnimationTitle(chosen->stem().string());
  }

  // Cursors whose picture could not be stored went in as the arrow; the recording takes the
  // arrow as well, even when the export fails later on.
  ExportReport report;
  try {
    // The display is scoped inside the try, so it is gone before any message box appears.
    ProgressDisplay progress(window_);
    SaveProjectFile(recording_, *chosen, settings_.workFolder, report, ProgressOf(progress));
  } catch (const std::exception&) {
    // The report is filled as the export goes, so frames turned into arrows before the failure are
    // recorded as such.
    recording_.StoreCursorsAsArrow(report.cursorsStoredAsArrow);
    window_.ShowMessage({kExportErrorText, settings_.appTitle, MessageIcon::kInformation, false});
    return;
  }
  recording_.StoreCursorsAsArrow(report.cursorsStoredAsArrow);
  // The flag is cleared only on success, so a failed export still makes MaybeSaveProject ask.
  recording_.SetModified(false);
  std::string text = "\"";
  text += chosen->filename().string();
  text += " has been successfully saved!";
  window_.ShowMessage({text, settings_.appTitle, MessageIcon::kInformation, false});
}

void ProjectCommands::ImportProject() {
  if (!MaybeSaveProject()) return;
  const std::optional<std::filesystem::path> chosen =
      window_.AskOpenFileName(OpenDialog(settings_.programFolder));
  if (!chosen) return;

  Recording loaded;
  try {
    ProgressDisplay progress(window_);
    loaded = OpenProjectFile(*chosen, settings_.workFolder, ProgressOf(progress));
  } catch (const DamagedProjectError&) {
    window_.ShowMessage(
        {"Error: project file (" + chosen->filename().string() + ") seems to be corrupted.",
         kProductCaption, MessageIcon::kExclamation, true});
    return;
  } catch (const std::exception& e) {
    window_.ShowMessage({std::string(kImportErrorText) + "\r" + e.what(), settings_.appTitle,
                         MessageIcon::kInformation, false});
    return;
  }

  // Only a fully read project replaces the recording.
  recording_.ResetRecording(window_.RecordingResetHooks());
  // The reset runs first so the window's views are emptied before the loaded frames arrive.
  recording_.TakeFramesOf(std::move(loaded));
  window_.EnableRecordingCommands();
  window_.SetAnimationTitle(chosen->stem().string());
  window_.ShowGeneratePage();
}

bool ProjectCommands::MaybeSaveProject() {
  if (!recording_.Modified()) return true;
  const Answer answer =
      window_.AskYesNoCancel({kSaveQuestionText, kProductCaption, MessageIcon::kQuestion, true});
  switch (answer) {
    case Answer::kYes:
      // ExportProject handles and reports its own errors, so the caller goes on regardless.
      ExportProject();
      return true;
    case Answer::kNo:
      return true;
    case Answer::kCancel:
      // Cancel leaves the switch and falls through to false.
      break;
  }
  return false;
}

}  // namespace tesselink
