#include "capture/capture_session.hpp"

#include <exception>

#include "capture/virtual_keys.hpp"

namespace tesselink {
namespace {

constexpr int kCountdownSeconds = 5;
constexpr int kCountdownTickMilliseconds = 1000;

}  // namespace

std::string_view StartStopCaption(CaptureState state, bool aSessionEnded) {
  if (state != CaptureState::kIdle) return "Stop capture";
  return aSessionEnded ? "Start capture" : "Start Capture";
}

std::string CountdownNoticeText(int secondsLeft, std::string_view startStopKey) {
  return "\rStarting capture in\r" + std::to_string(secondsLeft) + " seconds...\r\rPress " +
         std::string(startStopKey) + " to stop capture.";
}

CaptureSession::CaptureSession(CaptureWindow& window, DesktopServices& desktop,
                               FrameGrabber& grabber, Recording& recording)
    : window_(window), desktop_(desktop), grabber_(grabber), recording_(recording) {}

void CaptureSession::SetState(CaptureState state) {
  state_ = state;
  window_.SetStartStopCaption(StartStopCaption(state_, aSessionEnded_));
}

void CaptureSession::RegisterStartStopHotKey() {
  desktop_.RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey(window_.Settings().startStopKey));
}

void CaptureSession::UnregisterHotKeys() {
  desktop_.UnregisterHotKey(kStartStopHotKeyId);
  desktop_.UnregisterHotKey(kFrameHotKeyId);
}

void CaptureSession::ToggleCapture() {
  if (!window_.MaybeSaveProject()) return;
  if (Running()) {
    StopSession();
  } else {
    StartSession();
  }
}

bool CaptureSession::HotKeyPressed(int id) {
  if (id == kStartStopHotKeyId && window_.CapturePageShown()) {
    ToggleCapture();
    return true;
  }
  if (id == kFrameHotKeyId && state_ == CaptureState::kCapturingByHotkey) {
    grabber_.GrabFrame(recording_, captureRect_, window_.Settings().skipIdle,
                       GrabTrigger::kFrameHotKey);
    return true;
  }
  return false;
}

void CaptureSession::HotkeyChanged() {
  desktop_.UnregisterHotKey(kStartStopHotKeyId);
  RegisterStartStopHotKey();
}

void CaptureSession::WindowStateChanged(bool minimised) {
  if (!minimised && state_ == CaptureState::kCapturingTimed) ToggleCapture();
}

void CaptureSession::CaptureTick() {
  if (state_ != CaptureState::kCapturingTimed) return;
  grabber_.GrabFrame(recording_, captureRect_, window_.Settings().skipIdle,
                     GrabTrigger::kCaptureTimer);
}

void CaptureSession::StartSession() {
  window_.ResetRecording();
  SetState(CaptureState::kCountdown);
  window_.MinimiseApplication();
  if (window_.Settings().disableComposition) desktop_.SetDesktopComposition(false);
  noticeTitle_ = window_.AppTitle();
  window_.ShowCapturingIcon(true);
  BeginCountdown();
}

void CaptureSession::BeginCountdown() {
  secondsLeft_ = kCountdownSeconds;
  ShowCountdown();
  window_.StartCountdownTimer(kCountdownTickMilliseconds);
}

void CaptureSession::ShowCountdown() {
  window_.SetApplicationTitle("Start capture in " + std::to_string(secondsLeft_) + "s");
  window_.ShowNotice(noticeTitle_,
                     CountdownNoticeText(secondsLeft_, window_.Settings().startStopKey));
}

void CaptureSession::CountdownTick() {
  if (state_ != CaptureState::kCountdown) return;
  if (--secondsLeft_ > 0) {
    ShowCountdown();
    return;
  }
  window_.StopTimers();
  window_.HideNotice();
  BeginCapturing();
}

void CaptureSession::BeginCapturing() {
  CaptureSettings settings = window_.Settings();
  captureRect_ = ChooseCaptureRect(settings);

  if (!settings.hotKeyMode) {
    SetState(CaptureState::kCapturingTimed);
    window_.SetApplicationTitle("Hit " + settings.startStopKey + " to stop");
    window_.StartCaptureTimer(settings.intervalMilliseconds);
    return;
  }
  SetState(CaptureState::kCapturingByHotkey);
  // The two hotkeys need two keys: the start/stop key gives way to the frame key.
  if (settings.startStopKey == settings.frameKey) {
    settings.startStopKey = settings.frameKey == "Escape" ? "F9" : "Escape";
    window_.SetStartStopKey(settings.startStopKey);
    desktop_.RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey(settings.startStopKey));
  }
  window_.SetApplicationTitle("Hit " + settings.frameKey + " to capture");
  desktop_.RegisterHotKey(kFrameHotKeyId, KeyNameToVirtualKey(settings.frameKey));
}

Rect CaptureSession::ChooseCaptureRect(const CaptureSettings& settings) {
  const WindowId foreground = desktop_.ForegroundWindow();
  if (foreground == 0 || settings.area != CaptureSettings::Area::kActiveWindow) {
    return desktop_.VirtualScreen();
  }
  // A window that went away meanwhile has no rectangle: take the whole desktop.
  std::optional<Rect> rect = desktop_.WindowRect(foreground);
  if (!rect || rect->Width() <= 0 || rect->Height() <= 0) return desktop_.VirtualScreen();
  if (settings.noWindowShadows) {
    if (const auto visible = desktop_.WindowFrameBounds(foreground);
        visible && visible->Width() > 0 && visible->Height() > 0) {
      rect = visible;
    }
  }
  return *rect;
}

void CaptureSession::StopSession() {
  desktop_.UnregisterHotKey(kFrameHotKeyId);
  aSessionEnded_ = true;
  SetState(CaptureState::kIdle);
  window_.StopTimers();
  // Pictures still being encoded go into their frames before anyone looks at the recording. A
  // picture that failed to encode is reported once the window is back.
  std::exception_ptr failure;
  try {
    grabber_.WaitForPictures(recording_);
  } catch (...) {
    failure = std::current_exception();
  }
  window_.EnableRecordingCommands();
  window_.SetModified();
  window_.ShowEditPage();
  window_.HideNotice();
  if (window_.Settings().disableComposition) desktop_.SetDesktopComposition(true);
  window_.ShowCapturingIcon(false);
  window_.SetApplicationTitle(window_.AppTitle());
  window_.RestoreApplication();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tesselink
