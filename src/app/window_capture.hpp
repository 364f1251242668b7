#pragma once

#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/capture_page.hpp"
#include "app/countdown_notice.hpp"
#include "app/dialogs.hpp"
#include "app/recording_state.hpp"
#include "app/window_commands.hpp"
#include "capture/capture_session.hpp"
#include "capture/desktop_services.hpp"
#include "capture/frame_grabber.hpp"
#include "capture/steady_clock.hpp"

namespace tesselink {

// The desktop a window captures: services that outlive the window, or none and the reason in
// one sentence (no X11 display, a Wayland session ...).
struct CaptureDesktop {
  DesktopServices* services = nullptr;
  std::string unavailableReason;
};

// Capture in the main window: the capture session and the frame grabber over the desktop
// services, and the window's side of the session (the Capture page's controls, the title and
// icon, minimising and restoring, the countdown notice, the capture timer and the button poll).
// Made at start-up when the desktop can be captured; the window, its Capture page, its commands
// and its state outlive it.
class WindowCapture final : public CaptureWindow {
 public:
  // The parts of the main window it works with: the window itself (title, minimising), the
  // Capture page, the window's commands and the recording state.
  struct Window {
    QWidget& widget;
    CapturePage& capturePage;
    WindowCommands& commands;
    RecordingState& state;
  };
  WindowCapture(Window window, Dialogs& dialogs, DesktopServices& desktop);
  ~WindowCapture() override;
  WindowCapture(const WindowCapture&) = delete;
  WindowCapture& operator=(const WindowCapture&) = delete;

  QTimer Timer1;          // the capture timer of timed mode
  QTimer Timer3;          // the button poll, every 8 milliseconds
  QTimer CountdownTimer;  // a second of the countdown
  CountdownNotice PopupNotifier1;

  CaptureSession& Session() { return session_; }
  // The application icon as it was at start-up; put back when a capture ends.
  const QIcon& SavedAppIcon() const { return savedAppIcon_; }
  // At start-up: the theme's standard cursors, then the start/stop hotkey.
  void Start();

  // The timers' handlers: a frame of timed mode, the button poll, a second of the countdown. A
  // failure is reported once, while further ticks wait for the report to close.
  void Timer1Timer();
  void Timer3Timer();
  void CountdownTimerTimer();

  CaptureSettings Settings() const override;
  void SetStartStopKey(std::string_view keyName) override;
  void SetStartStopCaption(std::string_view caption) override;
  bool CapturePageShown() const override;
  std::string AppTitle() const override;
  bool MaybeSaveProject() override;
  void ResetRecording() override;
  void MinimiseApplication() override;
  void RestoreApplication() override;
  void SetApplicationTitle(const std::string& title) override;
  void ShowCapturingIcon(bool capturing) override;
  void ShowNotice(const std::string& title, const std::string& text) override;
  void HideNotice() override;
  void StartCountdownTimer(int intervalMilliseconds) override;
  void StartCaptureTimer(int intervalMilliseconds) override;
  void StopTimers() override;
  void EnableRecordingCommands() override;
  void SetModified() override;
  void ShowEditPage() override;

 private:
  template <typename Tick>
  void RunTick(Tick&& tick);

  Window window_;
  Dialogs& dialogs_;
  const QIcon savedAppIcon_;
  DesktopServices& desktop_;
  SystemSteadyClock clock_;
  FrameGrabber grabber_;
  CaptureSession session_;
  bool reportingTickFailure_ = false;
};

}  // namespace tesselink
