#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/window_capture.hpp"

namespace tesselink {
class X11DesktopServices;
}

namespace tesselink {

// The desktop of the window's own X11 connection: capture services over the toolkit's display,
// so that the global hotkeys arrive in the window's event loop like any other X event. When the
// window does not run on X11, or capture cannot run in this session, there are no services and
// the reason says why.
class WindowDesktop {
 public:
  // Call after the QApplication exists; the services must be gone before it is.
  WindowDesktop();
  ~WindowDesktop();
  WindowDesktop(const WindowDesktop&) = delete;
  WindowDesktop& operator=(const WindowDesktop&) = delete;

  CaptureDesktop Capture() const;
  // The hotkey id of a native event (`eventType` as the toolkit names the kind of event), or
  // nothing when it is not a press of one of our hotkeys.
  std::optional<int> HotKeyOfNativeEvent(const QByteArray& eventType, const void* message) const;

 private:
  std::unique_ptr<X11DesktopServices> services_;
  std::string unavailableReason_;
};

// Hands the presses of the global hotkeys to the window before the toolkit sees them, as a
// replacement window procedure would: `deliver` returns true when the window served the press;
// anything else goes on to the toolkit. Installed on the application while it lives.
class HotkeyEventFilter : public QAbstractNativeEventFilter {
 public:
  HotkeyEventFilter(const WindowDesktop& desktop, std::function<bool(int id)> deliver);
  ~HotkeyEventFilter() override;
  HotkeyEventFilter(const HotkeyEventFilter&) = delete;
  HotkeyEventFilter& operator=(const HotkeyEventFilter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  const WindowDesktop& desktop_;
  std::function<bool(int)> deliver_;
};

}  // namespace tesselink
