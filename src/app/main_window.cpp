/*
 * Builds and runs the main window: BuildWindow stacks the Capture, Edit, Generate and Open/Save
 * pages under a top bar and a progress panel, ConnectHandlers wires their callbacks through
 * ReportFailures, and FormCreate loads settings, starts screen capture when the desktop offers it
 * and prepares the project commands. A KeyPreview filter on the platform window sends every key
 * press to FormKeyDown first. Closing runs FormCloseQuery, which may refuse, then FormClose to
 * store settings; the destructor's FormDestroy releases capture and the work folder. The Generate
 * page's RunningChanged callback disables changes to the recording while a generation runs.
 */
#include "app/main_window.hpp"

#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/dialog_texts.hpp"
#include "app/failure_report.hpp"
#include "app/look.hpp"
#include "app/modal_dialog_watch.hpp"
#include "app/project_window_bridge.hpp"
#include "app/widget_factory.hpp"
#include "capture/remembered_capture_settings.hpp"
#include "editor/generate_page_rules.hpp"
#include "editor/recovery_offer.hpp"
#include "editor/remembered_generate_settings.hpp"
#include "model/cursor_types.hpp"
#include "project/work_folder.hpp"

namespace tesselink {

// Shows the window every key press before the focused control gets it, and lets it go on.
class KeyPreview : public QObject {
 public:
  KeyPreview(TForm1& form, QObject* parent) : QObject(parent), form_(form) {}

 protected:
  // Returning true ends the key press here; returning the base result lets it reach the focused
  // control.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A key that acted on frames stops here, so that an arrow at either end of the
      // recording does not move the focus into a field.
      if (form_.FormKeyDown(key->key(), key->modifiers()) != EditorShortcut::kNone) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm1& form_;
};

namespace {

constexpr QSize kClientSize{680, 536};

// Ctrl+Z is undo and Ctrl+Shift+Z redo; for the other keys modifiers are ignored, so Ctrl+Left
// still maps to kLeft.
ShortcutKey ShortcutKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (qtKey == Qt::Key_Z && (modifiers & Qt::ControlModifier)) {
    return (modifiers & Qt::ShiftModifier) ? ShortcutKey::kRedo : ShortcutKey::kUndo;
  }
  switch (qtKey) {
    case Qt::Key_Left:
      return ShortcutKey::kLeft;
    case Qt::Key_Right:
      return ShortcutKey::kRight;
    case Qt::Key_Home:
      return ShortcutKey::kHome;
    case Qt::Key_End:
      return ShortcutKey::kEnd;
    case Qt::Key_Delete:
      return ShortcutKey::kDelete;
    default:
      return ShortcutKey::kOther;
  }
}

}  // namespace

// The order matters: the bridge needs TabGenerate from BuildWindow, and FormCreate runs last
// inside ReportFailures, so a failure while starting is reported and the window is still built.
TForm1::TForm1(Dialogs& dialogs, const StartOptions& options) : dialogs_(dialogs) {
  BuildWindow();
  projectWindow_ = std::make_unique<ProjectWindowBridge>(*TabGenerate, *this);
  ConnectHandlers();
  frameCommands_ = TabEdit;
  // Key presses reach the window's platform window before any control.
  keyPreview_ = MakeChild<KeyPreview>(this, *this);
  // While a dialog of ours is open, the hotkeys let go of their keys and do nothing.
  MakeChild<ModalDialogWatch>(this, [this](bool open) {
    if (capture_) capture_->Session().DialogOpenChanged(open);
  });
  // winId() creates the native window, so windowHandle() below returns a window to install the
  // filter on.
  winId();
  windowHandle()->installEventFilter(keyPreview_);
  ReportFailures(dialogs_, State.Caption, [&] { FormCreate(options); });
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::BuildWindow() {
  setObjectName(QStringLiteral("Form1"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setFont(WindowFont());

  Panel2 = MakeChild<TopBar>(this);
  Panel3 = MakeChild<ProgressPanel>(this);
  PageControl1 = MakeChild<QStackedWidget>(this);
  TabCapture = MakeChild<CapturePage>(PageControl1);
  TabEdit = MakeChild<EditPage>(PageControl1, session_, State, dialogs_);
  TabEdit->SetFocusTarget(Panel2->PageButton(static_cast<int>(WindowPage::kEdit)));
  TabGenerate = MakeChild<GeneratePage>(PageControl1, State, dialogs_);
  TabOpenSave = MakeChild<OpenSavePage>(PageControl1);
  // ShownPage and FormCreate convert directly between stack index and WindowPage, so the pages
  // must be added in the order of the WindowPage values.
  for (QWidget* page : {static_cast<QWidget*>(TabCapture), static_cast<QWidget*>(TabEdit),
                        static_cast<QWidget*>(TabGenerate), static_cast<QWidget*>(TabOpenSave)}) {
    PageControl1->addWidget(page);
  }

  auto* window = MakeChild<QVBoxLayout>(this);
  window->setContentsMargins(16, 16, 16, 16);
  window->setSpacing(16);
  window->addWidget(Panel2);
  window->addWidget(Panel3);
  window->addWidget(PageControl1, 1);

  setMinimumSize(kClientSize);
  resize(kClientSize);
  // Centres the window on the primary screen's free area; with an available area of 1920 by 1040
  // at the origin, the centre is (959, 519) and the window's corner goes to (619, 251).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(kClientSize.width() / 2, kClientSize.height() / 2));
  }
}

void TForm1::ConnectHandlers() {
  // A handler that fails is reported in the standard error box.
  const auto handle = [this](auto handler) {
    return [this, handler] { ReportFailures(dialogs_, State.Caption, handler); };
  };
  // Written out because this callback takes the clicked button as an argument; the handle helper
  // only wraps handlers without arguments.
  Panel2->PageButtonClicked = [this](QPushButton* page) {
    ReportFailures(dialogs_, State.Caption, [this, page] { BitBtn3Click(page); });
  };
  Panel2->ExitClicked = handle([this] { BitBtn8Click(); });
  Panel2->OpenProjectClicked = handle([this] { OpenProjectClick(); });
  Panel2->SaveProjectClicked = handle([this] { SaveProjectClick(); });
  TabOpenSave->ImportClicked = handle([this] { OpenProjectClick(); });
  TabOpenSave->ExportClicked = handle([this] { SaveProjectClick(); });
  TabCapture->StartStopClicked = handle([this] { BitBtn2Click(); });
  TabCapture->HotkeyOrAreaChanged = handle([this] { ComboBox1Change(); });
  TabGenerate->RunningChanged = [this](bool running) { SetRecordingChangesEnabled(!running); };
}

void TForm1::FormCreate(const StartOptions& options) {
  State.AppTitle = ApplicationTitle(options.executable.string());
  setWindowTitle(QString::fromStdString(State.Caption));
  State.Frames.SetModified(false);
  PageControl1->setCurrentIndex(static_cast<int>(WindowPage::kCapture));
  State.ProgramFolder = options.executable.parent_path();
  State.Frames = Recording();
  State.DemoMode = options.demo;
  spoolFolder_ = options.spoolFolder;
  // Without a settings store from the caller, the window keeps its settings in its own
  // runSettings_ object; folders_ is built on whichever store is chosen.
  settings_ = options.settings ? options.settings : &runSettings_;
  folders_.emplace(*settings_, UserFoldersFromEnvironment(State.ProgramFolder));
  State.Folders = &*folders_;
  TabCapture->ShowSettings(LoadCaptureSettings(*settings_));
  GenerationSettings choices;
  LoadGenerateChoices(*settings_, choices);
  TabGenerate->ShowChoices(choices);
  TabGenerate->ShowFormat(LoadOutputFormatChoice(*settings_));
  QStringList cursorTypes;
  for (std::string_view name : kCursorTypeListNames) {
    cursorTypes.append(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
  }
  TabEdit->SetCursorTypeNames(cursorTypes);
  // Capture exists only when the desktop offers its services; otherwise the reason is kept for
  // BitBtn2Click to show.
  if (options.desktop.services) {
    capture_ =
        std::make_unique<WindowCapture>(WindowCapture::Window{*this, *TabCapture, *this, State},
                                        dialogs_, *options.desktop.services);
    capture_->Start();
    if (!options.spoolFolder.empty()) {
      capture_->Session().SpoolTo(options.spoolFolder,
                                  [this](SpoolLease lease) { State.Spool.Keep(std::move(lease)); });
    }
  } else {
    captureUnavailable_ = options.desktop.unavailableReason;
  }
  try {
    workFolder_.emplace(State.AppTitle);
    State.WorkFolder = workFolder_->Path();
  } catch (const std::exception&) {
    // Only the external picture editor needs the folder; it says so when it is missing.
    State.WorkFolder.clear();
  }
  // projects_ is set here at the end; if FormCreate throws before this line it stays empty,
  // Projects() throws, and MaybeSaveProject lets the window close.
  projects_.emplace(State.Frames, dialogs_, *projectWindow_, *projectWindow_,
                    ProjectCommandSettings{State.Caption, &*folders_, &State.Spool});
  TabOpenSave->SetHeading(QStringLiteral("Welcome to Tesselink"));
}

// Pending edit fields are applied before the page changes, and every page change hides the
// Generate page's embed tag.
void TForm1::BitBtn3Click(QPushButton* sender) {
  TabEdit->ApplyPendingFields();
  const PageChoice choice = ChoosePage(TagOf(sender), session_.SelectedFrame());
  Panel2->MarkShownPage(sender);
  TabGenerate->HideEmbedTag();
  PageControl1->setCurrentIndex(static_cast<int>(choice.page));
  session_.SetStripSelection(choice.stripSelection);
  if (choice.requestStrip) TabEdit->RequestStrip();
  // The Capture page needs no more than the smallest window.
  if (choice.page == WindowPage::kCapture && !isMaximized() && !State.DemoMode) {
    resize(minimumSize());
  }
  if (capture_) capture_->Session().SituationChanged();
}

void TForm1::BitBtn8Click() {
  close();
}

// The returned shortcut tells KeyPreview whether to consume the key; it is kNone whenever the
// shown page, the focused edit field or the key give no frame command.
EditorShortcut TForm1::FormKeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
  const WindowPage shown = ShownPage();
  const EditorShortcut shortcut =
      EditorShortcutFor(shown, TabEdit->EditorFieldHasFocus(), ShortcutKeyOf(qtKey, modifiers));
  // A frame command that fails is reported; the key still goes on to the focused control.
  ReportFailures(dialogs_, State.Caption, [&] {
    switch (shortcut) {
      case EditorShortcut::kNextFrame:
        frameCommands_->BtnRightClick();
        break;
      case EditorShortcut::kPreviousFrame:
        frameCommands_->BtnLeftClick();
        break;
      case EditorShortcut::kDeleteFrame:
        frameCommands_->BtnDeleteClick();
        break;
      case EditorShortcut::kUndo:
        frameCommands_->UndoClick();
        break;
      case EditorShortcut::kRedo:
        frameCommands_->RedoClick();
        break;
      case EditorShortcut::kFirstFrame:
        frameCommands_->FirstFrameClick();
        break;
      case EditorShortcut::kLastFrame:
        frameCommands_->LastFrameClick();
        break;
      case EditorShortcut::kNone:
        break;
    }
  });
  return shortcut;
}

void TForm1::OpenProjectClick() {
  TabEdit->ApplyPendingFields();
  Projects().ImportProject();
}

void TForm1::SaveProjectClick() {
  TabEdit->ApplyPendingFields();
  Projects().ExportProject();
}

void TForm1::OpenProjectFile(const std::filesystem::path& file) {
  TabEdit->ApplyPendingFields();
  Projects().OpenProject(file);
}

// Nothing is offered when there is no spool folder; after a recovery the recording commands are
// enabled and the Edit page is shown.
void TForm1::OfferInterruptedRecordings() {
  if (spoolFolder_.empty()) return;
  ReportFailures(dialogs_, State.Caption, [this] {
    if (!OfferRecoveryInWindow(spoolFolder_, dialogs_, State.Caption, State.Frames, State.Spool,
                               RecordingResetHooks())) {
      return;
    }
    EnableRecordingCommands();
    ShowPage(WindowPage::kEdit);
  });
}

void TForm1::BitBtn2Click() {
  TabEdit->ApplyPendingFields();
  if (capture_) {
    capture_->Session().ToggleCapture();
    return;
  }
  dialogs_.Tell(
      {captureUnavailable_.empty() ? "Screen capture is not available here." : captureUnavailable_,
       State.Caption, Severity::kWarning, false});
}

// Returns false without capture, and also when HotKeyPressed throws, since served keeps its
// initial value.
bool TForm1::HotkeyWindowProc(int id) {
  if (!capture_) return false;
  bool served = false;
  ReportFailures(dialogs_, State.Caption, [&] { served = capture_->Session().HotKeyPressed(id); });
  return served;
}

void TForm1::ComboBox1Change() {
  if (capture_) capture_->Session().HotkeyChanged();
}

bool TForm1::MaybeSaveProject() {
  // Without a working folder nothing can be saved; start-up has said why.
  if (!projects_) return true;
  return projects_->MaybeSaveProject();
}

void TForm1::ResetRecording() {
  tesselink::ResetRecording(State.Frames, RecordingResetHooks());
}

ResetHooks TForm1::RecordingResetHooks() {
  ResetHooks hooks;
  hooks.clearEditorViews = [this] { session_.Clear(); };
  hooks.disableRecordingCommands = [this] { Panel2->SetRecordingCommandsEnabled(false); };
  hooks.spool = &State.Spool;
  return hooks;
}

void TForm1::EnableRecordingCommands() {
  Panel2->SetRecordingCommandsEnabled(true);
}

void TForm1::ShowPage(WindowPage page) {
  BitBtn3Click(Panel2->PageButton(static_cast<int>(page)));
}

void TForm1::BuildRequestedStripNow() {
  TabEdit->BuildRequestedStripNow();
}

WindowPage TForm1::ShownPage() const {
  return static_cast<WindowPage>(PageControl1->currentIndex());
}

// The top bar gives way to the progress panel only on the first call; activating the layout
// applies the swap at once so the synchronous repaint draws it.
void TForm1::ShowProjectProgress(std::uint64_t position, std::uint64_t maximum) {
  Panel3->ShowProgress(position, maximum);
  if (!Panel3->isVisible()) {
    Panel2->hide();
    Panel3->show();
    layout()->activate();
  }
  // The work runs on this thread: paint now, without taking any user input.
  repaint();
}

void TForm1::HideProjectProgress() {
  Panel3->hide();
  Panel2->show();
  layout()->activate();
}

// An exception in the query leaves mayClose false, so the close is refused; a failure in FormClose
// is reported, but the window still closes.
void TForm1::closeEvent(QCloseEvent* event) {
  bool mayClose = false;
  ReportFailures(dialogs_, State.Caption, [&] {
    TabEdit->ApplyPendingFields();
    mayClose = FormCloseQuery();
  });
  if (!mayClose) {
    event->ignore();
    return;
  }
  ReportFailures(dialogs_, State.Caption, [&] { FormClose(); });
  event->accept();
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (!capture_) return;
  if (event->type() == QEvent::WindowStateChange) {
    ReportFailures(dialogs_, State.Caption,
                   [this] { capture_->Session().WindowStateChanged(isMinimized()); });
  } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // A Wayland compositor tells a program neither that its window was minimised nor that it
    // came back: the window only becomes active again. (A minimised window is never active, so
    // on X11 this is the restore that the state change reports too.)
    ReportFailures(dialogs_, State.Caption,
                   [this] { capture_->Session().WindowStateChanged(false); });
  }
}

// Order: end a running capture, offer to save (the user may refuse the close there), and only then
// cancel and wait for a running generation.
bool TForm1::FormCloseQuery() {
  // A capture under way ends first, so that its frames count as unsaved changes.
  if (capture_ && capture_->Session().Running()) capture_->Session().ToggleCapture();
  if (!MaybeSaveProject()) return false;
  TabGenerate->CancelAndWait();
  return true;
}

// The settings are written before the recording is reset, and the spool files are removed last.
void TForm1::FormClose() {
  SaveCaptureSettings(*settings_, TabCapture->Settings());
  SaveGenerateChoices(*settings_, TabGenerate->Choices());
  SaveOutputFormatChoice(*settings_, TabGenerate->ChosenFormat());
  State.Frames = Recording();
  // The user saved the recording or agreed to lose it.
  State.Spool.Remove();
}

// Hotkeys are unregistered before the capture object is released; the work folder and its path in
// State are dropped last.
void TForm1::FormDestroy() {
  if (capture_) {
    capture_->Session().UnregisterHotKeys();
    capture_.reset();
  }
  workFolder_.reset();
  State.WorkFolder.clear();
}

void TForm1::SetRecordingChangesEnabled(bool enabled) {
  Panel2->SetOpenProjectEnabled(enabled);
  TabOpenSave->SetImportEnabled(enabled);
  TabCapture->SetStartStopEnabled(enabled);
  TabEdit->SetEditingEnabled(enabled);
  if (capture_) capture_->Session().SituationChanged();
}

// Throws when the project commands were never created, so every caller's ReportFailures shows this
// text.
ProjectCommands& TForm1::Projects() {
  if (!projects_) {
    throw std::runtime_error(
        "Project files cannot be opened or saved: the working folder could not be prepared.");
  }
  return *projects_;
}

}  // namespace tesselink
