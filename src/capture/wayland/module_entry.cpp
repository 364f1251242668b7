// The entry point of the Wayland capture module, which the program and tesselink-cli load at run
// time (see capture/desktop_module.hpp), so that neither links PipeWire or sd-bus.

#include <exception>
#include <memory>
#include <string>

#include "capture/wayland/wayland_desktop_services.hpp"

extern "C" __attribute__((visibility("default"))) int tesselink_open_desktop(
    const char* /*displayName*/, std::unique_ptr<tesselink::DesktopServices>* services,
    std::string* error) {
  try {
    *services = std::make_unique<tesselink::WaylandDesktopServices>();
    return 1;
  } catch (const std::exception& e) {
    *error = e.what();
  } catch (...) {
    *error = "Unknown failure while connecting to the desktop's screen-cast portal";
  }
  return 0;
}
