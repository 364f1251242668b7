#pragma once

#include <memory>
#include <optional>
#include <string>

#include "capture/desktop_services.hpp"
#include "capture/wayland/restore_tokens.hpp"

namespace tesselink {

// The desktop services of a Wayland session, where a program sees only what the user shares
// with it: the screen through the desktop's screen-cast portal (which asks the user once, then
// remembers the choice through a restore token) as PipeWire streams, the cursor from the
// streams' metadata, recognised by its picture against the cursor theme's, and idle time from
// GNOME's idle monitor where there is one (else the time since the picture or the cursor last
// changed). There are no global hotkeys and no mouse button state: a capture stops when the
// desktop stops sharing, after a set time or when the program is told to.
//
// Coordinates are those of the shared desktop: the union of the shared monitors' places, or
// the shared window at 0,0. All calls come from one thread.
class WaylandDesktopServices final : public DesktopServices {
 public:
  // Raises CaptureUnavailableError when the session bus or the screen-cast portal is missing.
  explicit WaylandDesktopServices(RestoreTokens tokens = RestoreTokens());
  ~WaylandDesktopServices() override;

  bool RegisterHotKey(int id, int virtualKey) override;
  void UnregisterHotKey(int id) override;
  std::vector<int> TakeHotKeyPresses() override;

  std::optional<CursorImage> CursorInformation() override;
  SystemCursorSet LoadSystemCursors() override;
  ScreenPoint CursorPosition() override;
  unsigned MouseButtonsDown() override;

  WindowId ForegroundWindow() override;
  std::optional<Rect> WindowRect(WindowId window) override;
  std::optional<Rect> WindowFrameBounds(WindowId window) override;
  Rect VirtualScreen() override;

  ScreenPicture GrabScreen(const Rect& area) override;
  std::optional<std::uint64_t> PictureSerial() override;
  void RequestFreshPicture() override;
  std::int64_t IdleMilliseconds() override;
  void SetDesktopComposition(bool on) override;

  DesktopCapabilities Capabilities() const override;
  PrepareResult PrepareCapture(CaptureSource source,
                               const std::function<bool()>& keepWaiting) override;
  void EndCapture() override;
  std::optional<std::string> CaptureEnded() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The sentence that tells a user of a Wayland session what to install when the screen-cast
// portal cannot be reached (`reason` is the bus's own word).
std::string WaylandCaptureUnavailableReason(const std::string& reason);

}  // namespace tesselink
