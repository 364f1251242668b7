/*
 * Maps a hotkey's key name to its virtual-key code by exact, case-sensitive comparison.
 */
#include "capture/virtual_keys.hpp"

#include <string>

namespace tesselink {

int KeyNameToVirtualKey(std::string_view name) {
  if (name == "Pause") return kVirtualKeyPause;
  if (name == "Space") return kVirtualKeySpace;
  if (name == "Escape") return kVirtualKeyEscape;
  if (name == "Return") return kVirtualKeyReturn;
  if (name == "Print") return kVirtualKeyPrint;
  for (int n = 1; n <= 12; ++n) {
    // Function keys are consecutive codes, so "F5" gives kVirtualKeyF1 + 4, that is 116.
    if (name == "F" + std::to_string(n)) return kVirtualKeyF1 + n - 1;
  }
  return kNoKey;
}

}  // namespace tesselink
