#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_spool.hpp"
#include "capture/desktop_services.hpp"
#include "capture/frame_grabber.hpp"
#include "capture/key_grab_policy.hpp"
#include "model/drawing.hpp"
#include "model/recording.hpp"

namespace tesselink {

// The controls of the Capture page, as the session reads them.
struct CaptureSettings {
  enum class Area { kActiveWindow, kEntireDesktop };
  Area area = Area::kActiveWindow;
  std::string startStopKey = "Escape";
  // "Disable Aero effects during capture (lower animation size)"
  bool disableComposition = true;
  // "Do not capture shadows around window"
  bool noWindowShadows = true;
  // "Do not capture frame when no keyboard/mouse input occurred"
  bool skipIdle = false;
  // "Capture each frame using" (hotkey mode) rather than "Capture each frame every".
  bool hotKeyMode = false;
  std::string frameKey = "F9";
  int intervalMilliseconds = 160;
};

// Where a capture session stands.
enum class CaptureState {
  kIdle,
  // The desktop asks the user what to share (its own dialog), before any countdown; the
  // start/stop button gives up waiting.
  kPreparing,
  // The program is minimised and counts down, so that the user can bring the window to record
  // to the front; no frame is taken yet.
  kCountdown,
  // A frame every tick of the capture timer.
  kCapturingTimed,
  // A frame at each press of the frame hotkey.
  kCapturingByHotkey,
};

// The start/stop button's caption in a state: "Start capture" while idle, "Stop capture" while
// a session runs.
std::string_view StartStopCaption(CaptureState state);

// What a capture session needs of the main window and of the application. The window's
// implementation is a few lines per call; tests record the calls.
class CaptureWindow {
 public:
  virtual ~CaptureWindow() = default;

  // The Capture page's controls now.
  virtual CaptureSettings Settings() const = 0;
  // Shows another key in the start/stop hotkey list (hotkey mode moves it off the frame key).
  virtual void SetStartStopKey(std::string_view keyName) = 0;
  virtual void SetStartStopCaption(std::string_view caption) = 0;
  // The Capture page's line that says which key starts a capture and which stops it.
  virtual void ShowStartStopKeyHint(const std::string& hint) = 0;
  // Whether the start/stop hotkey may act: the Capture page is shown and its button usable.
  virtual bool CapturePageShown() const = 0;
  // The application title: caption of the window and of the countdown notice.
  virtual std::string AppTitle() const = 0;

  // Asks to save unsaved changes; false when the user cancelled.
  virtual bool MaybeSaveProject() = 0;
  // Empties the recording and puts the editor into its empty state.
  virtual void ResetRecording() = 0;
  virtual void MinimiseApplication() = 0;
  // Restores the application, brings it to the front and makes the main window the active one.
  virtual void RestoreApplication() = 0;
  // The taskbar text.
  virtual void SetApplicationTitle(const std::string& title) = 0;
  // The application icon: the start/stop button's picture while capturing, else the saved one.
  virtual void ShowCapturingIcon(bool capturing) = 0;
  // The countdown notice; lines are separated by single CR characters. The window places it
  // (at its own top-left corner with "-demo").
  virtual void ShowNotice(const std::string& title, const std::string& text) = 0;
  virtual void HideNotice() = 0;

  // The countdown's timer: CountdownTick() every `intervalMilliseconds` until it is stopped.
  virtual void StartCountdownTimer(int intervalMilliseconds) = 0;
  // The capture timer of timed mode: CaptureTick() every `intervalMilliseconds`.
  virtual void StartCaptureTimer(int intervalMilliseconds) = 0;
  // Switches every timer of the session off: countdown, capture and button poll.
  virtual void StopTimers() = 0;

  // Enables "Edit", "Generate" and the save-project button.
  virtual void EnableRecordingCommands() = 0;
  virtual void SetModified() = 0;
  // Shows the "Edit" page, which builds the thumbnail strip.
  virtual void ShowEditPage() = 0;

  // Called a few times a second while the desktop asks the user what to share: the window
  // handles its pending events meanwhile (a press of the start/stop button among them).
  virtual void WaitForDesktop() = 0;
  // Tells the user what happened to the session, in a message that the user acknowledges.
  virtual void ReportToUser(const std::string& text) = 0;
};

// A capture session: the start/stop button and hotkey, the countdown, the capture rectangle,
// timed and hotkey mode, and the stop steps. Everything runs on the window's thread, one event
// at a time: the countdown and the grabs are timer ticks, so a start/stop press between two
// ticks ends the session at once.
class CaptureSession {
 public:
  CaptureSession(CaptureWindow& window, DesktopServices& desktop, FrameGrabber& grabber,
                 Recording& recording);
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Takes the lease of a finished capture's spool; the recording keeps it until it is saved or
  // discarded.
  using SpoolKeeper = std::function<void(SpoolLease lease)>;
  // From now on each capture puts its frames into a new spool in `folder` as they are taken,
  // and hands the spool to `keep` when it ends. A disk too short to begin ends the session
  // before the first frame; one that runs short ends the capture with its frames kept; both
  // are told to the user. Without a folder (the default) frames stay in memory only.
  void SpoolTo(std::filesystem::path folder, SpoolKeeper keep);

  CaptureState State() const { return state_; }
  bool Running() const { return state_ != CaptureState::kIdle; }
  // The screen rectangle of the session; every frame has its size.
  const Rect& CaptureRect() const { return captureRect_; }
  // Seconds left on the countdown.
  int CountdownSecondsLeft() const { return secondsLeft_; }

  // At start-up, and whenever the page shown or whether the start/stop button may be used has
  // changed: the desktop holds the keys the key-grab policy gives (KeysToHold).
  void SituationChanged();
  // One of the program's own modal dialogs opened or closed: while one is open no key is held
  // and no hotkey acts.
  void DialogOpenChanged(bool open);
  // At exit: gives every key back.
  void UnregisterHotKeys();
  // The hotkeys' situation now, and whether the desktop refused the start/stop key.
  HotKeySituation Situation() const;
  bool StartStopKeyRefused() const { return keys_.StartStopKeyRefused(); }

  // --- What the user does and what the timers tell.
  // The start/stop button: asks to save unsaved changes, then starts a session when idle and
  // stops the running one otherwise.
  void ToggleCapture();
  // A hotkey press that reached the main window. True when the session served it; false when
  // the window should pass it on (a key the policy does not hold now: a start/stop press
  // outside the Capture page or behind a dialog, a frame press when no capture runs).
  bool HotKeyPressed(int id);
  // The start/stop hotkey list or the capture area list changed: the hotkey moves to the key
  // shown (when the policy holds it now).
  void HotkeyChanged();
  // The main window's state changed; restoring it ends a timed capture.
  void WindowStateChanged(bool minimised);
  // A second of the countdown has passed; after the last one the capture begins.
  void CountdownTick();
  // A tick of the capture timer: one frame.
  void CaptureTick();
  // A tick of the button poll timer.
  void ButtonPollTick() { grabber_.PollButtons(); }

  // --- The steps of a session, in their order.
  // Lets the desktop ask the user what to share; then empties the recording, minimises the
  // program, and starts the countdown. A question the user cancels changes nothing.
  void StartSession();
  // Five seconds, each shown in the title and the notice.
  void BeginCountdown();
  // Fixes the capture rectangle and starts taking frames in the chosen mode.
  void BeginCapturing();
  // Ends the session: timers and the frame hotkey off, the frames in the recording, the
  // program back on the "Edit" page.
  void StopSession();

 private:
  void ShowCountdown();
  // Whether the desktop is ready to be captured, after asking the user where it asks.
  bool PrepareDesktop();
  // Ends the session when the desktop ended the capture (its "stop sharing", a compositor that
  // went away), keeping the frames taken so far, and tells the user; true when it did.
  bool EndedByDesktop();
  Rect ChooseCaptureRect(const CaptureSettings& settings);
  // A new spool for the capture that begins; false, with the session ended and the user told,
  // when none can be made.
  bool StartSpool();
  // One frame; a spool that stopped (a short disk) ends the session, frames kept.
  void Grab(GrabTrigger trigger);
  // The capture's spool goes to the keeper once its pictures are all written.
  void HandOverSpool();
  void SetState(CaptureState state);
  // Whether this tick must wait for a picture that no longer shows the countdown notice.
  bool WaitingForPictureWithoutNotice();

  CaptureWindow& window_;
  DesktopServices& desktop_;
  FrameGrabber& grabber_;
  Recording& recording_;
  KeyHolder keys_;
  bool dialogOpen_ = false;
  CaptureState state_ = CaptureState::kIdle;
  int secondsLeft_ = 0;
  std::string noticeTitle_;
  Rect captureRect_;
  std::filesystem::path spoolFolder_;
  SpoolKeeper keepSpool_;
  std::unique_ptr<CaptureSpool> spool_;
  // On a desktop that sends pictures only when they change (PictureSerial), the latest picture
  // may still show the countdown notice after it was hidden: the timer's ticks take no frame
  // while the compositor may still be taking the notice away (kNoticeLeavingMilliseconds), then
  // ask the desktop for a fresh picture (RequestFreshPicture) and wait for it, for at most
  // kFreshPictureWaitMilliseconds. The ticks since the notice was hidden, while waiting; the
  // serial when the fresh picture was asked for, once it was.
  std::optional<int> ticksSinceNoticeHidden_;
  std::optional<std::uint64_t> serialAtFreshPictureRequest_;
};

// The countdown notice's text for n seconds left; `howToStop` is its last line
// (HowToStopCapture).
std::string CountdownNoticeText(int secondsLeft, std::string_view howToStop);

}  // namespace tesselink
