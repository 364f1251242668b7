/*
 * Decides once, at construction, whether the window can capture its desktop. On X11 it borrows
 * desktop services for the application's own display; otherwise, or when borrowing fails, it keeps
 * a one-sentence reason instead. Capture hands out both. HotkeyEventFilter, installed as the
 * application's native event filter for its whole lifetime, asks the desktop to turn each native
 * event into a hotkey id and passes that id to a callback.
 */
#include "app/x11_window_desktop.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>

#include "capture/capture_availability.hpp"
#include "capture/x11/x11_desktop_services.hpp"

namespace tesselink {
namespace {

bool WaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Either variable is enough: a session type of exactly "wayland", or a non-empty
  // WAYLAND_DISPLAY. An unset or empty variable counts as no.
  return (type && std::string_view(type) == "wayland") || (wayland && *wayland);
}

}  // namespace

WindowDesktop::WindowDesktop() {
  _XDisplay* display = nullptr;
  // nativeInterface gives null off the xcb platform, which leaves display null.
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    display = x11->display();
  }
  if (!display) {
    SessionFacts facts;
    facts.waylandSession = WaylandSession();
    // Only the Wayland fact is filled in. Its reason is used only in a Wayland session that yields
    // one; otherwise the sentence names Qt's platform.
    const std::optional<std::string> reason = CaptureUnavailableReason(facts);
    // Not on X11 and not in a Wayland session: the window runs on another platform (offscreen,
    // a virtual frame buffer ...), which has no desktop to capture.
    unavailableReason_ =
        facts.waylandSession && reason
            ? *reason
            : "Screen capture needs an X11 desktop, and this window runs on the \"" +
                  QGuiApplication::platformName().toStdString() + "\" platform.";
    return;
  }
  try {
    // If borrowing throws, services_ stays empty and the error's text becomes the reason.
    services_ = X11DesktopServices::Borrow(display);
  } catch (const CaptureUnavailableError& e) {
    unavailableReason_ = e.what();
  }
}

WindowDesktop::~WindowDesktop() = default;

CaptureDesktop WindowDesktop::Capture() const {
  // services_ keeps ownership; the raw pointer is valid only while this object lives.
  return CaptureDesktop{services_.get(), unavailableReason_};
}

std::optional<int> WindowDesktop::HotKeyOfNativeEvent(const QByteArray& eventType,
                                                      const void* message) const {
  // Only XCB events can carry a hotkey, and without services no event is one.
  if (!services_ || eventType != "xcb_generic_event_t") return std::nullopt;
  return services_->HotKeyOfXcbEvent(message);
}

HotkeyEventFilter::HotkeyEventFilter(const WindowDesktop& desktop, std::function<bool(int)> deliver)
    : desktop_(desktop), deliver_(std::move(deliver)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

HotkeyEventFilter::~HotkeyEventFilter() {
  // The application may already be gone when the filter is destroyed, so it is looked up again
  // rather than assumed.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
  }
}

bool HotkeyEventFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                          qintptr* /*result*/) {
  const std::optional<int> id = desktop_.HotKeyOfNativeEvent(eventType, message);
  // An event is swallowed only when it is a hotkey and deliver_ returns true; otherwise Qt handles
  // it as usual.
  return id && deliver_(*id);
}

}  // namespace tesselink
