#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "capture/desktop_services.hpp"

namespace tesselink {

// The entry point every capture module exports: opens the desktop (`displayName`: the X display,
// empty for the session's own), returns 1 and the services, or 0 and a message that says why
// capture cannot run here.
inline constexpr const char* kDesktopModuleEntry = "tesselink_open_desktop";

// The environment variable that names the back end to use instead of the session's own.
inline constexpr const char* kCaptureBackEndVariable = "TESSELINK_CAPTURE";

// What the loader looks at to choose a back end.
struct CaptureEnvironment {
  std::string sessionType;     // XDG_SESSION_TYPE
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string backEnd;         // TESSELINK_CAPTURE: a back end's name, to override the choice
};
CaptureEnvironment CaptureEnvironmentOfProcess();

// One way of capturing the screen: a module, built beside the programs that load it, and the
// sessions it is for. A further back end is one folder under src/capture and one row here.
struct CaptureBackEnd {
  std::string_view name;        // as TESSELINK_CAPTURE names it
  std::string_view moduleFile;  // the module's file name
  bool (*suits)(const CaptureEnvironment&);
};

bool IsWaylandSession(const CaptureEnvironment& environment);

// In the order they are tried: the first whose `suits` holds is the session's back end.
inline constexpr std::array<CaptureBackEnd, 2> kCaptureBackEnds = {{
    {"wayland", "tesselink-capture-wayland.so", &IsWaylandSession},
    {"x11", "tesselink-capture-x11.so", [](const CaptureEnvironment&) { return true; }},
}};

// The back end for this environment: the one TESSELINK_CAPTURE names, else the first that
// suits the session. Raises CaptureUnavailableError for a name that no back end has.
const CaptureBackEnd& ChooseCaptureBackEnd(const CaptureEnvironment& environment);

// Desktop services from a capture module, loaded at run time: a program links none of the
// platform libraries (X11, PipeWire, D-Bus) and still records the screen where there is one.
// The module stays loaded as long as the services live.
class LoadedDesktop {
 public:
  // Loads the module of `backEnd` from `moduleFolder` and opens the desktop. Raises
  // CaptureUnavailableError when the module cannot be loaded (naming the file and the loader's
  // reason) or when capture cannot run in this session.
  LoadedDesktop(const std::filesystem::path& moduleFolder, const CaptureBackEnd& backEnd,
                const std::string& displayName = {});
  // The same for the back end this process's environment chooses.
  LoadedDesktop(const std::filesystem::path& moduleFolder, const std::string& displayName);
  ~LoadedDesktop();
  LoadedDesktop(const LoadedDesktop&) = delete;
  LoadedDesktop& operator=(const LoadedDesktop&) = delete;

  DesktopServices& Services() const { return *services_; }
  std::string_view BackEndName() const { return backEnd_; }

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  std::unique_ptr<DesktopServices> services_;
  std::string_view backEnd_;
};

// The folder of the running program (where the modules are installed beside it).
std::filesystem::path RunningProgramFolder();

// The folder of the capture modules: lib/<multiarch>/tesselink next to the running program's
// bin folder. Found from the program's own place, so that the build tree, an installed tree
// and a copy of that tree put anywhere else all work without a search path.
std::filesystem::path CaptureModuleFolder();

}  // namespace tesselink
