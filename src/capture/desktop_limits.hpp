#pragma once

#include <string>
#include <string_view>

#include "capture/desktop_services.hpp"

namespace tesselink {

// What a person must know before recording on this desktop, for the Capture page: how a capture
// can be stopped where no key works whichever window is active, and what is not recorded (mouse
// clicks, the cursor as data), in a few sentences. Empty for a desktop that gives everything.
std::string DesktopLimitsNote(const DesktopCapabilities& capabilities);

// The last line of the countdown notice and the title while capturing: how to stop the capture
// on this desktop ("Press Escape to stop capture." where the hotkey works). `keyRefused` when
// the desktop would not give us the start/stop key (another program holds it): the ways without
// keys are named then, as on a desktop without global keys.
std::string HowToStopCapture(const DesktopCapabilities& capabilities, std::string_view startStopKey,
                             bool keyRefused = false);

}  // namespace tesselink
