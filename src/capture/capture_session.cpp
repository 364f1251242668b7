#include "capture/capture_session.hpp"

#include <algorithm>
#include <exception>

#include "capture/desktop_limits.hpp"
#include "capture/virtual_keys.hpp"

namespace tesselink {
namespace {

constexpr int kCountdownSeconds = 5;
constexpr int kCountdownTickMilliseconds = 1000;
// How long a compositor may go on showing the countdown notice once it is hidden: it may animate
// a window's going (fading and shrinking it), and its pictures show the animation meanwhile.
constexpr int kNoticeLeavingMilliseconds = 500;
// How long the first frame then waits for the picture of the screen without the notice that it
// asked for; a desktop that sends none in this time gives its latest picture.
constexpr int kFreshPictureWaitMilliseconds = 1000;

std::string AsSentence(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

}  // namespace

std::string_view StartStopCaption(CaptureState state) {
  return state == CaptureState::kIdle ? "Start capture" : "Stop capture";
}

std::string CountdownNoticeText(int secondsLeft, std::string_view howToStop) {
  return "\rStarting capture in\r" + std::to_string(secondsLeft) + " seconds...\r\r" +
         std::string(howToStop);
}

CaptureSession::CaptureSession(CaptureWindow& window, DesktopServices& desktop,
                               FrameGrabber& grabber, Recording& recording)
    : window_(window),
      desktop_(desktop),
      grabber_(grabber),
      recording_(recording),
      keys_(desktop) {}

// A session that ends with the window (never stopped) keeps its frames in its spool.
CaptureSession::~CaptureSession() {
  grabber_.SetSpooler(nullptr);
}

void CaptureSession::SpoolTo(std::filesystem::path folder, SpoolKeeper keep) {
  spoolFolder_ = std::move(folder);
  keepSpool_ = std::move(keep);
}

void CaptureSession::SetState(CaptureState state) {
  state_ = state;
  window_.SetStartStopCaption(StartStopCaption(state_));
  SituationChanged();
}

HotKeySituation CaptureSession::Situation() const {
  const CaptureSettings settings = window_.Settings();
  HotKeySituation situation;
  // While the desktop asks what to share, its dialog needs the keys as much as one of ours.
  situation.sessionRunning = state_ != CaptureState::kIdle && state_ != CaptureState::kPreparing;
  situation.framesByHotKey = state_ == CaptureState::kCapturingByHotkey;
  situation.startAllowed = state_ == CaptureState::kIdle && window_.CapturePageShown();
  situation.ownDialogOpen = dialogOpen_;
  situation.startStopKey = KeyNameToVirtualKey(settings.startStopKey);
  situation.frameKey = KeyNameToVirtualKey(settings.frameKey);
  return situation;
}

void CaptureSession::SituationChanged() {
  const HotKeySituation situation = Situation();
  keys_.Follow(situation);
  // Behind a dialog every key is let go; what the page says holds for when it closes.
  // Where no key works whichever window is active, there is no key to speak of: the page's
  // note on the desktop says how to stop instead.
  if (!situation.ownDialogOpen) {
    window_.ShowStartStopKeyHint(
        desktop_.Capabilities().globalHotKeys
            ? StartStopKeyHint(window_.Settings().startStopKey, keys_.StartStopKeyRefused())
            : std::string());
  }
}

void CaptureSession::DialogOpenChanged(bool open) {
  dialogOpen_ = open;
  SituationChanged();
}

void CaptureSession::UnregisterHotKeys() {
  keys_.ReleaseAll();
}

void CaptureSession::ToggleCapture() {
  // A press while the desktop asks what to share gives up waiting: the question goes away and
  // nothing else changes.
  if (state_ == CaptureState::kPreparing) {
    SetState(CaptureState::kIdle);
    return;
  }
  if (!window_.MaybeSaveProject()) return;
  if (Running()) {
    StopSession();
  } else {
    StartSession();
  }
}

bool CaptureSession::HotKeyPressed(int id) {
  if (!HotKeyMayAct(Situation(), id)) return false;
  if (id == kStartStopHotKeyId) {
    ToggleCapture();
    return true;
  }
  if (id == kFrameHotKeyId && state_ == CaptureState::kCapturingByHotkey) {
    Grab(GrabTrigger::kFrameHotKey);
    return true;
  }
  return false;
}

void CaptureSession::HotkeyChanged() {
  SituationChanged();
}

void CaptureSession::WindowStateChanged(bool minimised) {
  if (!minimised && state_ == CaptureState::kCapturingTimed) ToggleCapture();
}

void CaptureSession::CaptureTick() {
  if (state_ != CaptureState::kCapturingTimed || EndedByDesktop()) return;
  if (WaitingForPictureWithoutNotice()) return;
  Grab(GrabTrigger::kCaptureTimer);
}

void CaptureSession::Grab(GrabTrigger trigger) {
  try {
    grabber_.GrabFrame(recording_, captureRect_, window_.Settings().skipIdle, trigger);
  } catch (const std::exception& e) {
    // Only a spool that stopped ends the capture; the frame's own failure is the window's to
    // report, and the capture goes on.
    if (!spool_ || spool_->Writing()) throw;
    StopSession();
    window_.ReportToUser(AsSentence(e.what()) + " The frames taken until then are kept.");
  }
}

bool CaptureSession::WaitingForPictureWithoutNotice() {
  if (!ticksSinceNoticeHidden_) return false;
  const int interval = std::max(1, window_.Settings().intervalMilliseconds);
  const int sinceHidden = ++*ticksSinceNoticeHidden_ * interval;
  if (sinceHidden < kNoticeLeavingMilliseconds) return true;
  // The compositor need not send the screen without the notice at all: when the notice's last
  // picture and the screen before it differ only by the notice, or when it drops a picture that
  // came too soon after the one before (the end of an animation). Ask for the screen as it is.
  if (!serialAtFreshPictureRequest_) {
    serialAtFreshPictureRequest_ = desktop_.PictureSerial();
    desktop_.RequestFreshPicture();
  }
  if (desktop_.PictureSerial() == serialAtFreshPictureRequest_ &&
      sinceHidden < kNoticeLeavingMilliseconds + kFreshPictureWaitMilliseconds) {
    return true;
  }
  ticksSinceNoticeHidden_.reset();
  serialAtFreshPictureRequest_.reset();
  return false;
}

void CaptureSession::StartSession() {
  // Whatever the desktop asks the user comes before the countdown, and before the recording is
  // emptied: a question the user cancels loses nothing.
  if (!PrepareDesktop()) return;
  window_.ResetRecording();
  SetState(CaptureState::kCountdown);
  window_.MinimiseApplication();
  if (window_.Settings().disableComposition) desktop_.SetDesktopComposition(false);
  noticeTitle_ = window_.AppTitle();
  window_.ShowCapturingIcon(true);
  BeginCountdown();
}

bool CaptureSession::PrepareDesktop() {
  const CaptureSource source = window_.Settings().area == CaptureSettings::Area::kActiveWindow
                                   ? CaptureSource::kActiveWindow
                                   : CaptureSource::kEntireDesktop;
  SetState(CaptureState::kPreparing);
  PrepareResult prepared = PrepareResult::kCancelled;
  try {
    prepared = desktop_.PrepareCapture(source, [this] {
      window_.WaitForDesktop();
      return state_ == CaptureState::kPreparing;
    });
  } catch (...) {
    SetState(CaptureState::kIdle);
    throw;
  }
  if (state_ != CaptureState::kPreparing) {
    // Given up with the start/stop button; a grant that came at the same moment is let go.
    desktop_.EndCapture();
    return false;
  }
  if (prepared == PrepareResult::kCancelled) {
    SetState(CaptureState::kIdle);
    window_.ReportToUser(
        "The screen was not shared, so nothing was recorded; the recording is as it was.");
    return false;
  }
  return true;
}

bool CaptureSession::EndedByDesktop() {
  const std::optional<std::string> ended = desktop_.CaptureEnded();
  if (!ended) return false;
  StopSession();
  window_.ReportToUser(*ended + ". The frames taken until then are kept.");
  return true;
}

void CaptureSession::BeginCountdown() {
  secondsLeft_ = kCountdownSeconds;
  ShowCountdown();
  window_.StartCountdownTimer(kCountdownTickMilliseconds);
}

void CaptureSession::ShowCountdown() {
  window_.SetApplicationTitle("Start capture in " + std::to_string(secondsLeft_) + "s");
  window_.ShowNotice(
      noticeTitle_,
      CountdownNoticeText(secondsLeft_,
                          HowToStopCapture(desktop_.Capabilities(), window_.Settings().startStopKey,
                                           keys_.StartStopKeyRefused())));
}

void CaptureSession::CountdownTick() {
  if (state_ != CaptureState::kCountdown || EndedByDesktop()) return;
  if (--secondsLeft_ > 0) {
    ShowCountdown();
    return;
  }
  window_.StopTimers();
  window_.HideNotice();
  // Where pictures come only when the screen changed, the latest one may still show the notice.
  ticksSinceNoticeHidden_.reset();
  serialAtFreshPictureRequest_.reset();
  if (desktop_.PictureSerial()) ticksSinceNoticeHidden_ = 0;
  BeginCapturing();
}

bool CaptureSession::StartSpool() {
  if (spoolFolder_.empty()) return true;
  try {
    spool_ = std::make_unique<CaptureSpool>(spoolFolder_);
  } catch (const std::exception& e) {
    StopSession();
    window_.ReportToUser(AsSentence(e.what()) + " Nothing was recorded.");
    return false;
  }
  grabber_.SetSpooler(&spool_->Spooler());
  return true;
}

void CaptureSession::HandOverSpool() {
  if (!spool_) return;
  grabber_.SetSpooler(nullptr);
  SpoolLease lease = spool_->TakeLease();
  spool_.reset();
  if (lease.Held() && keepSpool_) keepSpool_(std::move(lease));
}

void CaptureSession::BeginCapturing() {
  if (!StartSpool()) return;
  CaptureSettings settings = window_.Settings();
  captureRect_ = ChooseCaptureRect(settings);
  const bool globalKeys = desktop_.Capabilities().globalHotKeys;

  // Frames come from a hotkey only where a key works whichever window is active.
  if (!settings.hotKeyMode || !globalKeys) {
    SetState(CaptureState::kCapturingTimed);
    window_.SetApplicationTitle(globalKeys && !keys_.StartStopKeyRefused()
                                    ? "Hit " + settings.startStopKey + " to stop"
                                    : std::string("Capturing: bring this window back to stop"));
    window_.StartCaptureTimer(settings.intervalMilliseconds);
    return;
  }
  // The two hotkeys need two keys: the start/stop key gives way to the frame key.
  if (settings.startStopKey == settings.frameKey) {
    settings.startStopKey = settings.frameKey == "Escape" ? "F9" : "Escape";
    window_.SetStartStopKey(settings.startStopKey);
  }
  SetState(CaptureState::kCapturingByHotkey);
  window_.SetApplicationTitle("Hit " + settings.frameKey + " to capture");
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
  SetState(CaptureState::kIdle);
  window_.StopTimers();
  // Pictures still being encoded go into their frames before anyone looks at the recording. A
  // picture that failed to encode is reported once the window is back.
  std::exception_ptr failure;
  try {
    grabber_.WaitForPictures(recording_);
  } catch (...) {
    // A spool that stopped meanwhile kept the later pictures in memory: nothing is missing.
    if (!spool_ || spool_->Writing()) failure = std::current_exception();
  }
  HandOverSpool();
  // The desktop's sharing ends with the session (its "you are sharing" indicator goes).
  desktop_.EndCapture();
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
