#include "capture/key_grab_policy.hpp"

namespace tesselink {

bool IsTypingKey(int virtualKey) {
  return virtualKey == kVirtualKeyEscape || virtualKey == kVirtualKeySpace ||
         virtualKey == kVirtualKeyReturn;
}

HeldKeys KeysToHold(const HotKeySituation& situation) {
  HeldKeys keys;
  if (situation.ownDialogOpen) return keys;
  if (situation.sessionRunning) {
    keys.startStop = situation.startStopKey;
    if (situation.framesByHotKey) keys.frame = situation.frameKey;
  } else if (situation.startAllowed && !IsTypingKey(situation.startStopKey)) {
    keys.startStop = situation.startStopKey;
  }
  // One key fires one hotkey: when both lists show the same key, stopping wins.
  if (keys.frame == keys.startStop) keys.frame = kNoKey;
  return keys;
}

bool HotKeyMayAct(const HotKeySituation& situation, int id) {
  const HeldKeys keys = KeysToHold(situation);
  if (id == kStartStopHotKeyId) return keys.startStop != kNoKey;
  if (id == kFrameHotKeyId) return keys.frame != kNoKey;
  return false;
}

KeyHolder::KeyHolder(DesktopServices& desktop) : desktop_(desktop) {}

KeyHolder::~KeyHolder() {
  try {
    ReleaseAll();
  } catch (...) {
    // The desktop has gone (its connection closed): it holds no key of ours any more.
  }
}

void KeyHolder::Follow(const HotKeySituation& situation) {
  situation_ = situation;
  const HeldKeys wanted = KeysToHold(situation);
  // The frame key first, so that a key moving from one hotkey to the other is free to take.
  Hold(kFrameHotKeyId, wanted.frame, held_.frame, frameRefused_);
  Hold(kStartStopHotKeyId, wanted.startStop, held_.startStop, startStopRefused_);
}

void KeyHolder::ReleaseAll() {
  HotKeySituation nothing = situation_;
  nothing.ownDialogOpen = true;
  Follow(nothing);
}

void KeyHolder::Hold(int id, int wanted, int& held, bool& refused) {
  if (wanted == held && (wanted == kNoKey || !refused)) return;
  if (wanted == kNoKey) {
    desktop_.UnregisterHotKey(id);
    held = kNoKey;
    refused = false;
    return;
  }
  // A refused key is asked for again at the next change: the other program may have let it go.
  refused = !desktop_.RegisterHotKey(id, wanted);
  held = wanted;
}

std::string StartStopKeyHint(std::string_view keyName, bool refused) {
  const std::string key(keyName);
  if (refused) {
    return key +
           " cannot be a hotkey on this desktop now (another program may hold it): start "
           "with the button, and bring this window back to stop.";
  }
  if (IsTypingKey(KeyNameToVirtualKey(keyName))) {
    return "Start with the button; " + key + " stops the capture. Until then, " + key +
           " stays with the other programs.";
  }
  return key + " starts a capture from any window and stops it.";
}

}  // namespace tesselink
