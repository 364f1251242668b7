#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "capture/desktop_services.hpp"

namespace tesselink::capture {

// The file name of the module that holds the X11 desktop services, in CaptureModuleFolder().
inline constexpr const char* kDesktopModuleFileName = "tesselink-capture-x11.so";
// Its entry point: opens the display (empty: DISPLAY), returns 1 and the services, or 0 and a
// message that says why capture cannot run here.
inline constexpr const char* kDesktopModuleEntry = "tesselink_open_desktop";

// Desktop services from the X11 capture module, loaded at run time: a headless program (the
// command-line tool) links no X11 library and still records the screen where there is one. The
// module stays loaded as long as the services live.
class LoadedDesktop {
 public:
  // Loads the module from `moduleFolder` and opens the display. Raises CaptureUnavailableError
  // when the module cannot be loaded (naming the file and the loader's reason) or when capture
  // cannot run in this session.
  LoadedDesktop(const std::filesystem::path& moduleFolder, const std::string& displayName);
  ~LoadedDesktop();
  LoadedDesktop(const LoadedDesktop&) = delete;
  LoadedDesktop& operator=(const LoadedDesktop&) = delete;

  DesktopServices& Services() const { return *services_; }

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  std::unique_ptr<DesktopServices> services_;
};

// The folder of the running program.
std::filesystem::path RunningProgramFolder();

// The folder of the capture modules: lib/<multiarch>/tesselink next to the running program's
// bin folder. Found from the program's own place, so that the build tree, an installed tree
// and a copy of that tree put anywhere else all work without a search path.
std::filesystem::path CaptureModuleFolder();

}  // namespace tesselink::capture
