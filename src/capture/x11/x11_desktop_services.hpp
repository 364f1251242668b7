#pragma once

#include <memory>
#include <optional>
#include <string>

#include "capture/desktop_services.hpp"

// Xlib's display type, named here so that users of this header need no X11 header (whose macros
// clash with toolkits).
struct _XDisplay;

namespace tesselink {

class X11DesktopServices;

// Opens the X display (`displayName`, or DISPLAY when empty) for capture. When the X server
// goes away, the program goes on (Xlib would end it) and every call raises DesktopLostError.
// Raises a
// CaptureUnavailableError whose message says why capture cannot run here: no X display, or a
// Wayland session whose X server cannot see the desktop.
std::unique_ptr<X11DesktopServices> OpenX11Desktop(const std::string& displayName = {});

// The desktop services of an X11 session: hotkeys by key grabs on the root window, the cursor by
// XFixes (and the theme's standard cursors by Xcursor), the pointer and its buttons, the active
// window from the window manager's hints, monitors by RandR, screen pixels by MIT-SHM (or plain
// GetImage) and idle time by the screen saver extension.
class X11DesktopServices final : public DesktopServices {
 public:
  // Uses a display the caller opened and keeps (a toolkit's); hotkey presses then arrive in the
  // caller's event loop, which passes them to HotKeyOfKeyPress, and the loss of the display is
  // the caller's to handle. Raises CaptureUnavailableError
  // in a Wayland session whose X server cannot see the desktop.
  static std::unique_ptr<X11DesktopServices> Borrow(_XDisplay* display);

  // Only OpenX11Desktop and Borrow make one.
  class Passkey {
    friend class X11DesktopServices;
    friend std::unique_ptr<X11DesktopServices> OpenX11Desktop(const std::string&);
    Passkey() = default;
  };
  X11DesktopServices(Passkey, _XDisplay* display, bool owned);
  ~X11DesktopServices() override;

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
  std::int64_t IdleMilliseconds() override;
  void SetDesktopComposition(bool on) override;
  DesktopCapabilities Capabilities() const override;

  // The hotkey id of a key press (X keycode and modifier state) that reached the root window
  // through one of our grabs, or nothing.
  std::optional<int> HotKeyOfKeyPress(unsigned keycode, unsigned state) const;
  // The same for an event as a toolkit on XCB delivers it to its native event filter (an
  // xcb_generic_event_t): the hotkey id of a key press through our grabs, else nothing.
  std::optional<int> HotKeyOfXcbEvent(const void* event) const;
  // Whether screen pixels are read through shared memory.
  bool UsesSharedMemory() const;

 private:
  void ThrowIfLost() const;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tesselink
