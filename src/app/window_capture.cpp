#include "app/window_capture.hpp"

#include <QApplication>

#include "app/failure_report.hpp"
#include "app/main_window.hpp"

namespace tesselink {
namespace {

constexpr int kButtonPollMilliseconds = 8;

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WindowCapture::WindowCapture(TForm1& form, Dialogs& dialogs, DesktopServices& desktop)
    : form_(form),
      dialogs_(dialogs),
      desktop_(desktop),
      grabber_(desktop, clock_),
      session_(*this, desktop, grabber_, form.State.Frames) {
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
  session_.RegisterStartStopHotKey();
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
    dialogs_.ShowError(form_.State.AppTitle, e.what());
    reportingTickFailure_ = false;
  }
}

CaptureSettings WindowCapture::Settings() const {
  return form_.TabCapture->Settings();
}

void WindowCapture::SetStartStopKey(std::string_view keyName) {
  form_.TabCapture->SetStartStopKey(keyName);
}

void WindowCapture::SetStartStopCaption(std::string_view caption) {
  form_.TabCapture->BitBtn2->setText(Latin1(caption));
}

bool WindowCapture::CapturePageShown() const {
  // While a generation runs the button is disabled, and so is its hotkey.
  return form_.PageControl1->currentWidget() == form_.TabCapture &&
         form_.TabCapture->BitBtn2->isEnabled();
}

std::string WindowCapture::AppTitle() const {
  return form_.State.AppTitle;
}

bool WindowCapture::MaybeSaveProject() {
  return form_.MaybeSaveProject();
}

void WindowCapture::ResetRecording() {
  form_.ResetRecording();
}

void WindowCapture::MinimiseApplication() {
  form_.setWindowState(form_.windowState() | Qt::WindowMinimized);
}

void WindowCapture::RestoreApplication() {
  form_.setWindowState((form_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  form_.show();
  form_.raise();
  form_.activateWindow();
}

void WindowCapture::SetApplicationTitle(const std::string& title) {
  // The main window's title is what the taskbar shows.
  form_.setWindowTitle(QString::fromStdString(title));
}

void WindowCapture::ShowCapturingIcon(bool capturing) {
  QApplication::setWindowIcon(capturing ? form_.TabCapture->BitBtn2->icon() : form_.SavedAppIcon);
}

void WindowCapture::ShowNotice(const std::string& title, const std::string& text) {
  std::optional<QPoint> place;
  if (form_.State.DemoMode) place = form_.pos();
  PopupNotifier1.ShowNotice(title, text, place);
}

void WindowCapture::HideNotice() {
  PopupNotifier1.hide();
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
  form_.EnableRecordingCommands();
}

void WindowCapture::SetModified() {
  form_.State.Frames.SetModified(true);
}

void WindowCapture::ShowEditPage() {
  form_.ShowPage(WindowPage::kEdit);
}

}  // namespace tesselink
