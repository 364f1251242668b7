#include "app/window_capture.hpp"

#include <QApplication>

#include "app/failure_report.hpp"

namespace tesselink {
namespace {

constexpr int kButtonPollMilliseconds = 8;
// How long one wait for the desktop's answer handles the window's events at most.
constexpr int kDesktopWaitMilliseconds = 50;

}  // namespace

WindowCapture::WindowCapture(Window window, Dialogs& dialogs, DesktopServices& desktop)
    : window_(window),
      dialogs_(dialogs),
      savedAppIcon_(QApplication::windowIcon()),
      desktop_(desktop),
      grabber_(desktop, clock_),
      session_(*this, desktop, grabber_, window.state.Frames) {
  // A short interval must not be stretched to the coarse timers' 5 % slack.
  Timer1.setTimerType(Qt::PreciseTimer);
  Timer3.setTimerType(Qt::PreciseTimer);
  Timer3.setInterval(kButtonPollMilliseconds);
  QObject::connect(&CountdownTimer, &QTimer::timeout, [this] { CountdownTimerTimer(); });
  QObject::connect(&Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
  QObject::connect(&Timer3, &QTimer::timeout, [this] { Timer3Timer(); });
  grabber_.SetButtonPollStarter([this] {
    if (!Timer3.isActive()) Timer3.start();
  });
}

WindowCapture::~WindowCapture() {
  StopTimers();
}

void WindowCapture::Start() {
  grabber_.SetSystemCursors(desktop_.LoadSystemCursors());
  window_.capturePage.ShowDesktopLimits(desktop_.Capabilities());
  session_.SituationChanged();
}

void WindowCapture::Timer1Timer() {
  RunTick([this] { session_.CaptureTick(); });
}

void WindowCapture::Timer3Timer() {
  RunTick([this] { session_.ButtonPollTick(); });
}

void WindowCapture::CountdownTimerTimer() {
  RunTick([this] { session_.CountdownTick(); });
}

template <typename Tick>
void WindowCapture::RunTick(Tick&& tick) {
  if (reportingTickFailure_) return;
  try {
    tick();
  } catch (const std::exception& e) {
    reportingTickFailure_ = true;
    dialogs_.ShowError(window_.state.Caption, e.what());
    reportingTickFailure_ = false;
  }
}

CaptureSettings WindowCapture::Settings() const {
  return window_.capturePage.Settings();
}

void WindowCapture::SetStartStopKey(std::string_view keyName) {
  window_.capturePage.SetStartStopKey(keyName);
}

void WindowCapture::SetStartStopCaption(std::string_view caption) {
  window_.capturePage.SetStartStopCaption(caption);
}

void WindowCapture::ShowStartStopKeyHint(const std::string& hint) {
  window_.capturePage.SetKeyHint(hint);
}

bool WindowCapture::CapturePageShown() const {
  // While a generation runs the button is disabled, and so is its hotkey.
  return window_.commands.ShownPage() == WindowPage::kCapture &&
         window_.capturePage.StartStopEnabled();
}

std::string WindowCapture::AppTitle() const {
  return window_.state.Caption;
}

bool WindowCapture::MaybeSaveProject() {
  return window_.commands.MaybeSaveProject();
}

void WindowCapture::ResetRecording() {
  window_.commands.ResetRecording();
}

void WindowCapture::MinimiseApplication() {
  window_.widget.setWindowState(window_.widget.windowState() | Qt::WindowMinimized);
}

void WindowCapture::RestoreApplication() {
  QWidget& widget = window_.widget;
  widget.setWindowState((widget.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  widget.show();
  widget.raise();
  widget.activateWindow();
}

void WindowCapture::SetApplicationTitle(const std::string& title) {
  // The main window's title is what the taskbar shows.
  window_.widget.setWindowTitle(QString::fromStdString(title));
}

void WindowCapture::ShowCapturingIcon(bool capturing) {
  QApplication::setWindowIcon(capturing ? window_.capturePage.StartStopIcon() : savedAppIcon_);
}

void WindowCapture::ShowNotice(const std::string& title, const std::string& text) {
  std::optional<QPoint> place;
  if (window_.state.DemoMode) place = window_.widget.pos();
  PopupNotifier1.ShowNotice(title, text, place);
}

void WindowCapture::HideNotice() {
  PopupNotifier1.hide();
  // The desktop takes the notice away before the session reads its picture serial: a picture
  // that comes after that no longer shows it.
  QGuiApplication::sync();
}

void WindowCapture::StartCountdownTimer(int intervalMilliseconds) {
  CountdownTimer.start(intervalMilliseconds);
}

void WindowCapture::StartCaptureTimer(int intervalMilliseconds) {
  Timer1.start(intervalMilliseconds);
}

void WindowCapture::StopTimers() {
  CountdownTimer.stop();
  Timer1.stop();
  Timer3.stop();
}

void WindowCapture::EnableRecordingCommands() {
  window_.commands.EnableRecordingCommands();
}

void WindowCapture::SetModified() {
  window_.state.Frames.SetModified(true);
}

void WindowCapture::ShowEditPage() {
  window_.commands.ShowPage(WindowPage::kEdit);
  window_.commands.BuildRequestedStripNow();
}

void WindowCapture::WaitForDesktop() {
  // The desktop's dialog is the user's to answer; meanwhile the window repaints, answers the
  // compositor (which would call it unresponsive otherwise) and takes a press of its button.
  QCoreApplication::processEvents(QEventLoop::AllEvents, kDesktopWaitMilliseconds);
}

void WindowCapture::ReportToUser(const std::string& text) {
  dialogs_.Tell(Notice{text, window_.state.Caption});
}

}  // namespace tesselink
