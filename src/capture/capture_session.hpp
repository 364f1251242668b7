#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "capture/desktop_services.hpp"
#include "capture/frame_grabber.hpp"
#include "model/drawing.hpp"
#include "model/recording.hpp"

namespace tesselink {

// The controls of the Capture page, as the handlers read them.
struct CaptureSettings {
  enum class Area { kActiveWindow, kEntireDesktop };
  Area area = Area::kActiveWindow;
  std::string startStopKey = "Escape";
  // "Disable Aero effects during capture (lower animation size)"
  bool disableComposition = true;
  // "Do not capture shadows around window"
  bool noWindowShadows = true;
  // "Do not capture frame when no keyboard/mouse input occured"
  bool skipIdle = false;
  // "Capture each frame using" (hotkey mode) rather than "Capture each frame every".
  bool hotKeyMode = false;
  std::string frameKey = "F9";
  int intervalMilliseconds = 160;
};

// Captions of the start/stop button, which tell the session's state.
inline constexpr std::string_view kCaptionFirstStart = "Start Capture";
inline constexpr std::string_view kCaptionStart = "Start capture";
inline constexpr std::string_view kCaptionStop = "Stop capture";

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
  // Lets the window handle the events waiting, which may run other handlers of this session.
  virtual void ProcessPendingEvents() = 0;
  // Blocks for this long without handling events.
  virtual void Sleep(int milliseconds) = 0;

  virtual void StartCaptureTimer(int intervalMilliseconds) = 0;
  // Switches the capture timer and the button poll timer off.
  virtual void StopTimers() = 0;
  virtual bool CaptureTimerOn() const = 0;

  // Enables "Edit", "Generate" and the save-project button.
  virtual void EnableRecordingCommands() = 0;
  virtual void SetModified() = 0;
  // Shows the "Edit" page, which builds the thumbnail strip.
  virtual void ShowEditPage() = 0;
};

// A capture session: the start/stop button and hotkey, the countdown, the capture rectangle,
// timed and hotkey mode, and the stop steps. Every handler runs on the window's thread; the
// countdown lets the window handle events, so a start/stop press during it ends the session.
class CaptureSession {
 public:
  CaptureSession(CaptureWindow& window, DesktopServices& desktop, FrameGrabber& grabber,
                 Recording& recording);

  // The start/stop button's caption, which is the session's state.
  std::string_view Caption() const { return caption_; }
  bool Running() const { return caption_ == kCaptionStop; }
  // The screen rectangle of the session; every frame has its size.
  const Rect& CaptureRect() const { return captureRect_; }

  // At start-up: registers the start/stop hotkey with the key the list shows.
  void RegisterStartStopHotKey();
  // At exit: unregisters both hotkeys.
  void UnregisterHotKeys();

  // The start/stop button: starts a session when idle, stops it otherwise.
  void BitBtn2Click();
  // A hotkey press that reached the main window. True when the session served it; false when
  // the window should pass it on (a start/stop press outside the Capture page, a frame press
  // when no session runs).
  bool HotKey(int id);
  // The start/stop hotkey list or the capture area list changed: the hotkey moves to the key shown.
  void ComboBox1Change();
  // The main window's state changed; restoring it ends a timed capture.
  void FormWindowStateChange(bool minimised);
  // A tick of the capture timer.
  void CaptureTimerTick();
  // A tick of the button poll timer.
  void ButtonPollTick() { grabber_.Timer3Timer(); }

 private:
  void StartSteps();
  void StopSteps();
  Rect ChooseCaptureRect(const CaptureSettings& settings);
  void SetCaption(std::string_view caption);

  CaptureWindow& window_;
  DesktopServices& desktop_;
  FrameGrabber& grabber_;
  Recording& recording_;
  std::string caption_{kCaptionFirstStart};
  // Counts the sessions started; a countdown whose session was stopped (and maybe another
  // started) while it handled events gives up.
  std::uint64_t sessionNumber_ = 0;
  Rect captureRect_;
};

// The countdown notice's text for n seconds left.
std::string CountdownNoticeText(int secondsLeft, std::string_view startStopKey);

}  // namespace tesselink
