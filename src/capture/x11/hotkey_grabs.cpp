/*
 * Maps virtual-key codes to X keysyms and keeps passive key grabs on the root window, one key per
 * registered id. The constructor works out which modifier bits the lock keys set and lists every
 * combination of them. Register and Unregister grab and release a key under each combination, and
 * IdOfKeyPress turns a delivered key press back into its id. The map from id to keycode is the
 * only record of what is grabbed, so the destructor ungrabs exactly the keys it holds.
 */
#include "capture/x11/hotkey_grabs.hpp"

#include <X11/keysym.h>

#include "capture/virtual_keys.hpp"
#include "capture/x11/xlib_support.hpp"

namespace tesselink {
namespace {

// The modifier bit that a key with this keysym sets (Num Lock is usually Mod2), or 0.
unsigned ModifierMaskOf(Display* display, KeySym keysym) {
  // A keysym with no key on this keyboard has no modifier bit.
  const KeyCode keycode = XKeysymToKeycode(display, keysym);
  if (keycode == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  unsigned mask = 0;
  // Stops at the first of the eight modifier rows (Shift, Lock, Control, Mod1 to Mod5) that lists
  // the keycode; the row index is the bit, so row 4 gives 1 << 4, which is Mod2Mask.
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[modifier * map->max_keypermod + k] == keycode) {
        mask = 1u << modifier;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

// Only the eight core modifier bits; the button bits of a key state are left out, so a press made
// while a mouse button is held still counts.
constexpr unsigned kKeyModifierBits =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

}  // namespace

unsigned long KeySymOfVirtualKey(int virtualKey) {
  if (virtualKey >= kVirtualKeyF1 && virtualKey <= kVirtualKeyF12) {
    // The virtual F keys form one range here and XK_F1 to XK_F12 are consecutive, so the offset
    // carries over: F5 gives XK_F1 + 4.
    return XK_F1 + static_cast<unsigned long>(virtualKey - kVirtualKeyF1);
  }
  switch (virtualKey) {
    case kVirtualKeyPause:
      return XK_Pause;
    case kVirtualKeySpace:
      return XK_space;
    case kVirtualKeyEscape:
      return XK_Escape;
    case kVirtualKeyReturn:
      return XK_Return;
    case kVirtualKeyPrint:
      return XK_Print;
    default:
      return NoSymbol;
  }
}

HotKeyGrabs::HotKeyGrabs(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
  // A lock key that no modifier row lists yields 0 and adds no bit to lockMasks_.
  const unsigned locks[] = {LockMask, ModifierMaskOf(display, XK_Num_Lock),
                            ModifierMaskOf(display, XK_Scroll_Lock)};
  for (const unsigned lock : locks) lockMasks_ |= lock;
  // Every subset of the lock bits, 0 first.
  for (unsigned subset = lockMasks_;; subset = (subset - 1) & lockMasks_) {
    // Counting down with (subset - 1) & mask visits each subset from the full mask to 0, and
    // inserting at the front reverses that order: with Lock 0x02 and Num Lock 0x10 the list
    // becomes 0x00, 0x02, 0x10, 0x12.
    lockCombinations_.insert(lockCombinations_.begin(), subset);
    if (subset == 0) break;
  }
}

HotKeyGrabs::~HotKeyGrabs() {
  ErrorTrap trap(display_);
  for (const auto& [id, keycode] : keycodes_) Ungrab(keycode);
}

void HotKeyGrabs::Ungrab(unsigned keycode) {
  for (const unsigned modifiers : lockCombinations_) {
    XUngrabKey(display_, static_cast<int>(keycode), modifiers, root_);
  }
}

bool HotKeyGrabs::KeyUsedByOtherId(int id, unsigned keycode) const {
  for (const auto& [other, code] : keycodes_) {
    if (other != id && code == keycode) return true;
  }
  return false;
}

bool HotKeyGrabs::Register(int id, int virtualKey) {
  // Releasing the old key first means that any failure below leaves `id` with no key at all.
  Unregister(id);
  const KeySym keysym = KeySymOfVirtualKey(virtualKey);
  if (keysym == NoSymbol) return false;
  const unsigned keycode = XKeysymToKeycode(display_, keysym);
  if (keycode == 0) return false;
  // `id` was just removed, so this finds only other ids on the same key.
  if (KeyUsedByOtherId(id, keycode)) return false;
  ErrorTrap trap(display_);
  // Each lock combination is a grab of its own; an error on any of them shows in the trap.
  for (const unsigned modifiers : lockCombinations_) {
    XGrabKey(display_, static_cast<int>(keycode), modifiers, root_, False, GrabModeAsync,
             GrabModeAsync);
  }
  if (trap.Failed()) {
    // Another client holds the key (BadAccess): give back the combinations we did get.
    Ungrab(keycode);
    return false;
  }
  // Recorded only after every combination was grabbed, so keycodes_ lists only fully grabbed keys.
  keycodes_[id] = keycode;
  return true;
}

void HotKeyGrabs::Unregister(int id) {
  const auto found = keycodes_.find(id);
  if (found == keycodes_.end()) return;
  const unsigned keycode = found->second;
  // The entry is dropped before the ungrab, whatever the server then answers.
  keycodes_.erase(found);
  ErrorTrap trap(display_);
  Ungrab(keycode);
}

std::optional<int> HotKeyGrabs::IdOfKeyPress(unsigned keycode, unsigned state) const {
  // Among the modifiers only lock bits may be set: F12 with Num Lock on returns the id, Ctrl+F12
  // returns nothing.
  if ((state & kKeyModifierBits & ~lockMasks_) != 0) return std::nullopt;
  for (const auto& [id, code] : keycodes_) {
    if (code == keycode) return id;
  }
  return std::nullopt;
}

}  // namespace tesselink
