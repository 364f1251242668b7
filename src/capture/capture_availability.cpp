/*
 * Turns session facts into one actionable sentence when capture cannot run; Wayland is checked
 * first, so an unopened display there gets the login advice.
 */
#include "capture/capture_availability.hpp"

namespace tesselink {

std::optional<std::string> CaptureUnavailableReason(const SessionFacts& facts) {
  if (facts.waylandSession && (!facts.displayOpened || facts.xServerIsXwayland)) {
    return "Screen capture needs an X11 session, and this is a Wayland session whose screen no X "
           "server can see: log in with an X11 session (\"GNOME on Xorg\", \"Plasma (X11)\" ...) "
           "to record.";
  }
  if (!facts.displayOpened) {
    // An empty name reports DISPLAY as unset rather than leaving a gap.
    const std::string name = facts.displayName.empty() ? "(DISPLAY is not set)" : facts.displayName;
    return "Cannot open the X display " + name +
           ": screen capture needs a running X11 desktop, named by the DISPLAY variable.";
  }
  return std::nullopt;
}

}  // namespace tesselink
