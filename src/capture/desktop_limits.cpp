#include "capture/desktop_limits.hpp"

namespace tesselink {
namespace {

// The ways to stop that need no global key: bringing the window back ends a timed capture, and
// some desktops offer a control of their own that ends the sharing.
std::string WaysWithoutKeys(const DesktopCapabilities& capabilities) {
  std::string ways = "bring this window back";
  if (capabilities.desktopEndsCapture)
    ways += " or stop the screen sharing from the desktop's own indicator";
  return ways;
}

}  // namespace

std::string DesktopLimitsNote(const DesktopCapabilities& capabilities) {
  std::string note;
  auto add = [&note](const std::string& sentence) {
    if (!note.empty()) note += ' ';
    note += sentence;
  };
  if (!capabilities.globalHotKeys) {
    add("This desktop lets no program take keys from other windows, so the hotkeys do nothing "
        "here: to stop a capture, " +
        WaysWithoutKeys(capabilities) + ".");
  }
  if (!capabilities.mouseButtons) {
    add("Mouse clicks are not recorded on this desktop; mark them on the Edit page.");
  }
  if (!capabilities.cursorAsData) {
    add("The cursor stays in the pictures here, and every frame's cursor type is \"None\".");
  }
  if (!capabilities.windowBounds) {
    add("\"Active window\" records the window you choose when the desktop asks what to share.");
  }
  return note;
}

std::string HowToStopCapture(const DesktopCapabilities& capabilities, std::string_view startStopKey,
                             bool keyRefused) {
  if (capabilities.globalHotKeys && !keyRefused) {
    return "Press " + std::string(startStopKey) + " to stop capture.";
  }
  return "To stop capture, " + WaysWithoutKeys(capabilities) + ".";
}

}  // namespace tesselink
