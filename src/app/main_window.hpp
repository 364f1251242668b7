#pragma once

#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/capture_page.hpp"
#include "app/dialogs.hpp"
#include "app/edit_page.hpp"
#include "app/generate_page.hpp"
#include "app/open_save_page.hpp"
#include "app/progress_panel.hpp"
#include "app/recording_state.hpp"
#include "app/top_bar.hpp"
#include "app/window_capture.hpp"
#include "app/window_commands.hpp"
#include "editor/editor_session.hpp"
#include "editor/project_commands.hpp"
#include "project/work_folder.hpp"

namespace tesselink {

class ProjectWindowBridge;
class KeyPreview;

// How the program was started.
struct StartOptions {
  // The executable: its name is the application title, its folder where the dialogs start.
  std::filesystem::path executable;
  // "-demo" was the first argument.
  bool demo = false;
  // The desktop that "Start capture" records.
  CaptureDesktop desktop;
  // Where the user's choices are kept from one run to the next (the configuration folder);
  // none keeps them for this run only. It must outlive the window.
  SettingsStore* settings = nullptr;
  // Where captures spool their frames, and where recordings that a run left unsaved are found
  // at start; empty: frames stay in memory and nothing is offered.
  std::filesystem::path spoolFolder;
};

// The main window: the top bar, the progress panel that replaces it during project file work,
// and the four pages, shown without tabs. It holds the recording for the whole run.
class TForm1 : public QWidget, public WindowCommands {
 public:
  // Runs the start-up steps; a failing step is reported and the steps after it are skipped.
  TForm1(Dialogs& dialogs, const StartOptions& options);
  // Deletes the working folder.
  ~TForm1() override;

  TopBar* Panel2;
  ProgressPanel* Panel3;
  QStackedWidget* PageControl1;
  CapturePage* TabCapture;
  EditPage* TabEdit;
  GeneratePage* TabGenerate;
  OpenSavePage* TabOpenSave;

  RecordingState State;
  // The Edit page's state and logic over the recording: the shown frame, the history of edits.
  EditorSession& Session() { return session_; }

  // Page navigation: shows the page of the sender's tag.
  void BitBtn3Click(QPushButton* sender);
  // "Exit": closes the window, which asks to save first.
  void BitBtn8Click();
  // The window sees key presses before the focused control; returns the frame command it ran.
  EditorShortcut FormKeyDown(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Open and save project (the top bar's icon buttons and the OpenSave page's buttons).
  void OpenProjectClick();
  void SaveProjectClick();

  // Once the window is shown: offers each recording that an earlier run left unsaved (killed,
  // crashed, the power gone), newest first; the one the user recovers opens on the Edit page.
  void OfferInterruptedRecordings();
  // Opens a project named on the command line, as the Open button opens the file it is given.
  void OpenProjectFile(const std::filesystem::path& file);

  // The start/stop button: starts a capture when idle, stops it otherwise. Says why when the
  // desktop cannot be captured.
  void BitBtn2Click();
  // A press of global hotkey `id` (36 start/stop, 42 frame); true when the window served it,
  // false when it passes on.
  bool HotkeyWindowProc(int id);
  // The start/stop hotkey list or the capture area list changed.
  void ComboBox1Change();
  // Capture in this window; none when the desktop cannot be captured.
  WindowCapture* Capture() { return capture_.get(); }

  bool MaybeSaveProject() override;
  void ResetRecording() override;
  ResetHooks RecordingResetHooks() override;
  void EnableRecordingCommands() override;
  void ShowPage(WindowPage page) override;
  WindowPage ShownPage() const override;
  void BuildRequestedStripNow() override;
  // The progress panel during project compression and decompression.
  void ShowProjectProgress(std::uint64_t position, std::uint64_t maximum) override;
  void HideProjectProgress() override;

  // The Edit page's commands that the arrows and Delete run; the Edit page itself by default.
  void SetFrameCommands(FrameCommands& commands) { frameCommands_ = &commands; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // FormWindowStateChange: restoring the window ends a timed capture.
  void changeEvent(QEvent* event) override;

 private:
  void BuildWindow();
  void ConnectHandlers();
  void FormCreate(const StartOptions& options);
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  // While a generation runs, nothing that changes the recording can be used.
  void SetRecordingChangesEnabled(bool enabled);
  ProjectCommands& Projects();

  Dialogs& dialogs_;
  EditorSession session_{State.Frames};
  FrameCommands* frameCommands_ = nullptr;
  std::unique_ptr<ProjectWindowBridge> projectWindow_;
  std::optional<ProjectCommands> projects_;
  std::optional<PrivateWorkFolder> workFolder_;
  MemorySettings runSettings_;
  SettingsStore* settings_ = &runSettings_;
  std::optional<FolderMemory> folders_;
  // Why the project commands are missing, when start-up could not prepare them.
  std::string projectsUnavailable_;
  KeyPreview* keyPreview_ = nullptr;
  std::unique_ptr<WindowCapture> capture_;
  std::filesystem::path spoolFolder_;
  // Why "Start capture" cannot record, when there is no capture.
  std::string captureUnavailable_;
};

}  // namespace tesselink
