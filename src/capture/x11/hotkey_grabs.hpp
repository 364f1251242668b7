#pragma once

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <vector>

namespace tesselink {

// System-wide hotkeys as passive grabs of a key without modifiers on the root window. A lock
// key (Caps, Num, Scroll) that is on changes the modifier state of every key press, so each key
// is grabbed once for every combination of them.
class HotKeyGrabs {
 public:
  explicit HotKeyGrabs(Display* display);
  ~HotKeyGrabs();
  HotKeyGrabs(const HotKeyGrabs&) = delete;
  HotKeyGrabs& operator=(const HotKeyGrabs&) = delete;

  // Grabs the key of `virtualKey` for `id`, releasing the key `id` had; true when the key now
  // fires `id`. A key that has no keycode, or that another client holds, is dropped: `id` then
  // has no key. Another of our ids on the same key keeps it: a key fires one hotkey.
  bool Register(int id, int virtualKey);
  void Unregister(int id);
  std::optional<int> IdOfKeyPress(unsigned keycode, unsigned state) const;

 private:
  void Ungrab(unsigned keycode);
  bool KeyUsedByOtherId(int id, unsigned keycode) const;

  Display* display_;
  Window root_;
  unsigned lockMasks_ = 0;
  std::vector<unsigned> lockCombinations_;
  std::map<int, unsigned> keycodes_;
};

// The X keysym of a virtual-key code, or 0 (NoSymbol) for kNoKey and unknown codes.
unsigned long KeySymOfVirtualKey(int virtualKey);

}  // namespace tesselink
