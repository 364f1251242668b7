#include "app/x11_window_desktop.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

#include "capture/capture_availability.hpp"
#include "capture/desktop_module.hpp"
#include "capture/x11/x11_desktop_services.hpp"

namespace tesselink {

WindowDesktop::WindowDesktop() {
  // The session's own back end, unless that is X11: the X11 services share the window's own
  // connection, so that the hotkeys arrive in its event loop.
  const CaptureEnvironment environment = CaptureEnvironmentOfProcess();
  try {
    const CaptureBackEnd& backEnd = ChooseCaptureBackEnd(environment);
    if (backEnd.name != "x11") {
      loaded_ = std::make_unique<LoadedDesktop>(CaptureModuleFolder(), backEnd);
      return;
    }
  } catch (const CaptureUnavailableError& e) {
    unavailableReason_ = e.what();
    return;
  }
  _XDisplay* display = nullptr;
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    display = x11->display();
  }
  if (!display) {
    SessionFacts facts;
    facts.waylandSession = IsWaylandSession(environment);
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
    services_ = X11DesktopServices::Borrow(display);
  } catch (const CaptureUnavailableError& e) {
    unavailableReason_ = e.what();
  }
}

WindowDesktop::~WindowDesktop() = default;

CaptureDesktop WindowDesktop::Capture() const {
  if (loaded_) return CaptureDesktop{&loaded_->Services(), {}};
  return CaptureDesktop{services_.get(), unavailableReason_};
}

std::optional<int> WindowDesktop::HotKeyOfNativeEvent(const QByteArray& eventType,
                                                      const void* message) const {
  if (!services_ || eventType != "xcb_generic_event_t") return std::nullopt;
  return services_->HotKeyOfXcbEvent(message);
}

HotkeyEventFilter::HotkeyEventFilter(const WindowDesktop& desktop, std::function<bool(int)> deliver)
    : desktop_(desktop), deliver_(std::move(deliver)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

HotkeyEventFilter::~HotkeyEventFilter() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
  }
}

bool HotkeyEventFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                          qintptr* /*result*/) {
  const std::optional<int> id = desktop_.HotKeyOfNativeEvent(eventType, message);
  return id && deliver_(*id);
}

}  // namespace tesselink
