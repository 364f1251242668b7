#pragma once

#include <string>
#include <string_view>

#include "capture/desktop_services.hpp"
#include "capture/virtual_keys.hpp"

namespace tesselink {

// Which of our hotkeys the desktop must deliver to us rather than to the window in front. A key
// taken from the desktop reaches no other program, so a key is taken only while pressing it does
// something here:
// - the start/stop key while a countdown or a capture runs (it is what stops them);
// - while idle, the start/stop key when a press would start a capture now, and only if it is a
//   key nobody types with (function keys, Pause, Print): Escape, Space and Return belong to the
//   programs and dialogs the user works in, so a capture is then started with the button;
// - the frame key only while capturing frame by frame;
// - nothing at all while one of our own modal dialogs is open, so that the dialog gets its keys
//   and a hotkey cannot act behind it.
// The one place that decides this; every desktop's hotkey source follows it through KeyHolder.
struct HotKeySituation {
  // A countdown or a capture is under way.
  bool sessionRunning = false;
  // The capture takes a frame at each press of the frame key.
  bool framesByHotKey = false;
  // Idle only: a press of the start/stop key would start a capture now (the Capture page is
  // shown and nothing else is under way).
  bool startAllowed = false;
  // One of the program's own modal dialogs (a file dialog, a question) is open.
  bool ownDialogOpen = false;
  // Virtual-key codes (virtual_keys.hpp) of the two hotkey lists.
  int startStopKey = kNoKey;
  int frameKey = kNoKey;
};

// Keys that people type text and answer dialogs with.
bool IsTypingKey(int virtualKey);

// The keys to hold in a situation; kNoKey for a hotkey that must not be held.
struct HeldKeys {
  int startStop = kNoKey;
  int frame = kNoKey;
  bool operator==(const HeldKeys&) const = default;
};
HeldKeys KeysToHold(const HotKeySituation& situation);

// Whether a press of hotkey `id` may act in `situation`. A press can still arrive for a key that
// was just given back (it was already on its way); it is then dropped.
bool HotKeyMayAct(const HotKeySituation& situation, int id);

// Takes and gives back the hotkeys of a desktop so that it holds what KeysToHold says, asking
// the desktop only for what changed. Gives back every key when destroyed. The desktop must
// outlive it.
class KeyHolder {
 public:
  explicit KeyHolder(DesktopServices& desktop);
  ~KeyHolder();
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;

  // Call whenever the situation may have changed (session state, page, dialogs, key lists).
  void Follow(const HotKeySituation& situation);
  void ReleaseAll();

  // The start/stop key was wanted and the desktop refused it (another program holds it, or the
  // desktop has no global keys): the window says so instead of promising the key.
  bool StartStopKeyRefused() const { return startStopRefused_; }
  bool FrameKeyRefused() const { return frameRefused_; }
  const HotKeySituation& Situation() const { return situation_; }

 private:
  void Hold(int id, int wanted, int& held, bool& refused);

  DesktopServices& desktop_;
  HotKeySituation situation_;
  HeldKeys held_;
  bool startStopRefused_ = false;
  bool frameRefused_ = false;
};

// What the Capture page says about the start/stop key: which key starts a capture and which
// stops it. `refused` when the desktop would not give us the key.
std::string StartStopKeyHint(std::string_view keyName, bool refused);

}  // namespace tesselink
