/*
 * Runs project export and import against the recording, asking through dialogs, remembering
 * folders and showing compression progress. Export writes the chosen file, adopts the arrow
 * cursors the save reports, clears the modified flag and removes the spool. Import first offers to
 * save, then reads the whole file into a separate recording before resetting and replacing the
 * current one. MaybeSaveProject judges its Yes answer by whether the recording is still modified.
 */
#include "editor/project_commands.hpp"

#include <exception>

#include "model/animation_title.hpp"
#include "project/project_file.hpp"

namespace tesselink {
namespace {

constexpr const char* kProjectExtension = ".tln";

FileChoice SaveChoice(const std::filesystem::path& folder, const std::string& fileName) {
  FileChoice choice;
  choice.title = "Save project file as...";
  choice.filter = "Project files|*.tln";
  choice.defaultExtension = kProjectExtension;
  choice.startFolder = folder;
  choice.proposedName = fileName;
  return choice;
}

FileChoice OpenChoice(const std::filesystem::path& folder) {
  FileChoice choice;
  choice.title = "Open a previously exported project";
  choice.filter = "Project file|*.tln";
  choice.defaultExtension = kProjectExtension;
  choice.startFolder = folder;
  return choice;
}

LzmaProgress ProgressOf(ProgressDisplay& display) {
  // The callback holds a reference to `display`, so it may only be used while that ProgressDisplay
  // lives, as inside the try blocks below.
  return [&display](std::uint64_t done, std::uint64_t total) { display.Report(done, total); };
}

}  // namespace

ProjectCommands::ProjectCommands(Recording& recording, UserDialogs& dialogs, ProgressSink& progress,
                                 ProjectWindowState& window, ProjectCommandSettings settings)
    : recording_(recording),
      dialogs_(dialogs),
      progress_(progress),
      window_(window),
      settings_(std::move(settings)) {}

std::filesystem::path ProjectCommands::StartFolder() const {
  // Without a folder memory the dialog gets an empty start path.
  return settings_.folders ? settings_.folders->StartFolder(FileKind::kProject)
                           : std::filesystem::path();
}

void ProjectCommands::ExportProject() {
  if (window_.AnimationTitle().empty()) {
    window_.SetAnimationTitle(std::string(kDefaultAnimationTitle));
  }
  const std::optional<std::filesystem::path> chosen = dialogs_.ChooseFileToSave(
      SaveChoice(StartFolder(), ProposedFileName(window_.AnimationTitle(), kProjectExtension)));
  if (!chosen) return;
  // The folder is remembered as soon as a file is chosen, even if the save then fails.
  if (settings_.folders) settings_.folders->Remember(FileKind::kProject, *chosen);
  // A title still equal to the default takes the chosen file's stem: saving "clip.tln" under the
  // default title renames the animation "clip".
  if (window_.AnimationTitle() == kDefaultAnimationTitle) {
    window_.SetAnimationTitle(chosen->stem().string());
  }

  // Cursors whose picture could not be stored went in as the arrow; the recording takes the
  // arrow as well, even when the export fails later on.
  ExportReport report;
  try {
    ProgressDisplay progress(progress_);
    SaveProjectFile(recording_, *chosen, report, ProgressOf(progress));
  } catch (const std::exception&) {
    recording_.StoreCursorsAsArrow(report.cursorsStoredAsArrow);
    dialogs_.Tell({kExportErrorText, settings_.appTitle, Severity::kInformation, false});
    return;
  }
  recording_.StoreCursorsAsArrow(report.cursorsStoredAsArrow);
  // The modified flag is cleared only after a successful save; MaybeSaveProject reads it to tell
  // success from a failure or a cancel.
  recording_.SetModified(false);
  // The project file holds the recording now; its pictures stay mapped until they go.
  if (settings_.spool) settings_.spool->Remove();
  const std::string text = "\"" + chosen->filename().string() + "\" has been successfully saved!";
  dialogs_.Tell({text, settings_.appTitle, Severity::kInformation, false});
}

void ProjectCommands::ImportProject() {
  if (!MaybeSaveProject()) return;
  const std::optional<std::filesystem::path> chosen =
      dialogs_.ChooseFileToOpen(OpenChoice(StartFolder()));
  if (!chosen) return;
  ReadProject(*chosen);
}

void ProjectCommands::OpenProject(const std::filesystem::path& file) {
  if (!MaybeSaveProject()) return;
  ReadProject(file);
}

void ProjectCommands::ReadProject(const std::filesystem::path& file) {
  // The folder is remembered before reading, so the next dialog starts there even after a failed
  // open.
  if (settings_.folders) settings_.folders->Remember(FileKind::kProject, file);

  Recording loaded;
  try {
    ProgressDisplay progress(progress_);
    loaded = OpenProjectFile(file, ProgressOf(progress));
  } catch (const DamagedProjectError&) {
    dialogs_.Tell({"Error: project file (" + file.filename().string() + ") seems to be corrupted.",
                   kProductCaption, Severity::kWarning, true});
    return;
  } catch (const std::exception& e) {
    dialogs_.Tell({std::string(kImportErrorText) + "\r" + e.what(), settings_.appTitle,
                   Severity::kInformation, false});
    return;
  }

  // Only a fully read project replaces the recording.
  ResetRecording(recording_, window_.RecordingResetHooks());
  // The loaded frames move in after the reset; the title then takes the file's stem, so "demo.tln"
  // gives "demo".
  recording_.TakeFramesOf(std::move(loaded));
  window_.EnableRecordingCommands();
  window_.SetAnimationTitle(file.stem().string());
  window_.GoToGeneration();
}

bool ProjectCommands::MaybeSaveProject() {
  if (!recording_.Modified()) return true;
  switch (dialogs_.Ask({kSaveQuestionText, kProductCaption, true})) {
    case Answer::kYes:
      // A save that was cancelled or failed keeps the recording, and what asked does not go on.
      ExportProject();
      return !recording_.Modified();
    case Answer::kNo:
      return true;
    case Answer::kCancel:
      // Cancel breaks out of the switch to the final return false.
      break;
  }
  return false;
}

}  // namespace tesselink
