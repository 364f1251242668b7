#include "capture/capture_session.hpp"

#include "capture/virtual_keys.hpp"

#include <exception>

namespace tesselink {
namespace {

constexpr int kCountdownSeconds = 5;

}  // namespace

std::string CountdownNoticeText(int secondsLeft, std::string_view startStopKey) {
  return "\rStarting capture in\r" + std::to_string(secondsLeft) + " seconds...\r\rPress " +
         std::string(startStopKey) + " to stop capture.";
}

CaptureSession::CaptureSession(CaptureWindow& window, DesktopServices& desktop,
                               FrameGrabber& grabber, Recording& recording)
    : window_(window), desktop_(desktop), grabber_(grabber), recording_(recording) {}

void CaptureSession::SetCaption(std::string_view caption) {
  caption_ = std::string(caption);
  window_.SetStartStopCaption(caption_);
}

void CaptureSession::RegisterStartStopHotKey() {
  desktop_.RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey(window_.Settings().startStopKey));
}

void CaptureSession::UnregisterHotKeys() {
  desktop_.UnregisterHotKey(kStartStopHotKeyId);
  desktop_.UnregisterHotKey(kFrameHotKeyId);
}

void CaptureSession::BitBtn2Click() {
  if (!window_.MaybeSaveProject()) return;
  if (caption_ == kCaptionStop) {
    StopSteps();
  } else {
    StartSteps();
  }
}

bool CaptureSession::HotKey(int id) {
  if (id == kStartStopHotKeyId && window_.CapturePageShown()) {
    BitBtn2Click();
    return true;
  }
  if (id == kFrameHotKeyId && caption_ == kCaptionStop) {
    grabber_.Timer1Timer(recording_, captureRect_, window_.Settings().skipIdle,
                         GrabSender::kFrameHotKey);
    return true;
  }
  return false;
}

void CaptureSession::ComboBox1Change() {
  desktop_.UnregisterHotKey(kStartStopHotKeyId);
  RegisterStartStopHotKey();
}

void CaptureSession::FormWindowStateChange(bool minimised) {
  if (!minimised && window_.CaptureTimerOn()) BitBtn2Click();
}

void CaptureSession::CaptureTimerTick() {
  grabber_.Timer1Timer(recording_, captureRect_, window_.Settings().skipIdle,
                       GrabSender::kCaptureTimer);
}

void CaptureSession::StartSteps() {
  const std::uint64_t session = ++sessionNumber_;
  // Handling events may stop this session, and even start the next one.
  auto stillThisSession = [&] { return sessionNumber_ == session && caption_ == kCaptionStop; };

  window_.ResetRecording();
  SetCaption(kCaptionStop);
  window_.MinimiseApplication();
  if (window_.Settings().disableComposition) desktop_.SetDesktopComposition(false);
  const std::string noticeTitle = window_.AppTitle();
  window_.ShowCapturingIcon(true);

  for (int n = kCountdownSeconds; n >= 1; --n) {
    window_.SetApplicationTitle("Start capture in " + std::to_string(n) + "s");
    window_.ShowNotice(noticeTitle, CountdownNoticeText(n, window_.Settings().startStopKey));
    window_.ProcessPendingEvents();
    if (!stillThisSession()) return;
    window_.Sleep(1000);
  }
  window_.HideNotice();
  window_.ProcessPendingEvents();
  if (!stillThisSession()) return;

  CaptureSettings settings = window_.Settings();
  captureRect_ = ChooseCaptureRect(settings);

  if (!settings.hotKeyMode) {
    window_.SetApplicationTitle("Hit " + settings.startStopKey + " to stop");
    window_.StartCaptureTimer(settings.intervalMilliseconds);
    return;
  }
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

void CaptureSession::StopSteps() {
  desktop_.UnregisterHotKey(kFrameHotKeyId);
  SetCaption(kCaptionStart);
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
