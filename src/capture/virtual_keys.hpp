#pragma once

#include <array>
#include <string_view>

namespace tesselink {

// Hotkey ids: the start/stop hotkey, and the frame hotkey of hotkey mode.
inline constexpr int kStartStopHotKeyId = 36;
inline constexpr int kFrameHotKeyId = 42;

// Virtual-key codes of the keys a hotkey can use; kNoKey matches no key on the keyboard.
inline constexpr int kVirtualKeyReturn = 13;
inline constexpr int kVirtualKeyPause = 19;
inline constexpr int kVirtualKeyEscape = 27;
inline constexpr int kVirtualKeySpace = 32;
inline constexpr int kVirtualKeyPrint = 42;
inline constexpr int kVirtualKeyF1 = 112;
inline constexpr int kVirtualKeyF12 = 123;
inline constexpr int kNoKey = 252;

// The key names both hotkey lists offer, in their order.
inline constexpr std::array<std::string_view, 16> kHotKeyNames = {
    "F1", "F2",  "F3",  "F4",    "F5",    "F6",     "F7",     "F8",
    "F9", "F10", "F11", "Pause", "Space", "Escape", "Return", "Print"};

inline constexpr std::string_view kDefaultStartStopKey = "Escape";
inline constexpr std::string_view kDefaultFrameKey = "F9";

// The virtual-key code of a key name ("F1" to "F12", "Pause", "Space", "Escape", "Return",
// "Print"), compared exactly; kNoKey for any other text.
int KeyNameToVirtualKey(std::string_view name);

}  // namespace tesselink
