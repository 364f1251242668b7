#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace tesselink {

// Screen capture cannot run here; the message says why in one sentence a user can act on.
class CaptureUnavailableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What is known about the desktop session when capture starts up.
struct SessionFacts {
  // The session is a Wayland one (XDG_SESSION_TYPE is "wayland" or WAYLAND_DISPLAY is set).
  bool waylandSession = false;
  // The X display named by DISPLAY (or given explicitly), and whether it could be opened.
  std::string displayName;
  bool displayOpened = false;
  // The X server is Xwayland: it sees only the windows of X programs, never the desktop.
  bool xServerIsXwayland = false;
};

// Why capture cannot run in this session, or nothing when it can. A Wayland session whose X
// server (if any) is Xwayland would record black frames, so it is refused with a clear reason.
std::optional<std::string> CaptureUnavailableReason(const SessionFacts& facts);

}  // namespace tesselink
