// The entry point of the X11 capture module, which tesselink-cli loads at run time so that the
// tool itself links no X11 library (see capture/desktop_module.hpp).

#include <exception>
#include <memory>
#include <string>

#include "capture/desktop_module.hpp"
#include "capture/x11/x11_desktop_services.hpp"

extern "C" __attribute__((visibility("default"))) int tesselink_open_desktop(
    const char* displayName, std::unique_ptr<tesselink::DesktopServices>* services,
    std::string* error) {
  try {
    *services = tesselink::OpenX11Desktop(displayName ? displayName : "");
    return 1;
  } catch (const std::exception& e) {
    *error = e.what();
  } catch (...) {
    *error = "Unknown failure while opening the X display";
  }
  return 0;
}
