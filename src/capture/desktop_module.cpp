/*
 * Picks a screen capture back end from the process's environment, loads that back end's module at
 * run time and opens the desktop through the module's entry point. ChooseCaptureBackEnd takes the
 * name in TESSELINK_CAPTURE when it is set, and otherwise the first row of kCaptureBackEnds whose
 * `suits` accepts the session. LoadedDesktop then opens the module with dlopen, looks up
 * kDesktopModuleEntry and lets it fill `services_`. The services must be destroyed before the
 * library handle is closed. The module folder is found from the running program's own path.
 */
#include "capture/desktop_module.hpp"

#include <dlfcn.h>

#include <cstdlib>

#include "capture/capture_availability.hpp"

namespace tesselink {
namespace {

// An unset variable and one set to the empty string both give "", so neither counts as naming a
// session type or a back end.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

CaptureEnvironment CaptureEnvironmentOfProcess() {
  return {Variable("XDG_SESSION_TYPE"), Variable("WAYLAND_DISPLAY"),
          Variable(kCaptureBackEndVariable)};
}

bool IsWaylandSession(const CaptureEnvironment& environment) {
  // Either sign is enough: XDG_SESSION_TYPE=x11 together with WAYLAND_DISPLAY=wayland-0 still
  // counts as Wayland.
  return environment.sessionType == "wayland" || !environment.waylandDisplay.empty();
}

const CaptureBackEnd& ChooseCaptureBackEnd(const CaptureEnvironment& environment) {
  if (!environment.backEnd.empty()) {
    std::string names;
    for (const CaptureBackEnd& backEnd : kCaptureBackEnds) {
      if (backEnd.name == environment.backEnd) return backEnd;
      // Only reached when nothing has matched, so the error lists every name, e.g. "wayland, x11".
      names += (names.empty() ? "" : ", ") + std::string(backEnd.name);
    }
    throw CaptureUnavailableError(
        std::string(kCaptureBackEndVariable) + " is \"" + environment.backEnd +
        "\", which is no screen capture back end; " + "use one of " + names + ", or unset it");
  }
  for (const CaptureBackEnd& backEnd : kCaptureBackEnds) {
    if (backEnd.suits(environment)) return backEnd;
  }
  return kCaptureBackEnds.back();
}

struct LoadedDesktop::Library {
  void* handle = nullptr;
  ~Library() {
    if (handle) dlclose(handle);
  }
};

LoadedDesktop::LoadedDesktop(const std::filesystem::path& moduleFolder,
                             const CaptureBackEnd& backEnd, const std::string& displayName)
    : library_(std::make_unique<Library>()), backEnd_(backEnd.name) {
  const std::filesystem::path path = moduleFolder / backEnd.moduleFile;
  // Kept in memory until the program ends: the platform libraries it pulled in hold allocations
  // that would otherwise be reported as leaks once their code is gone.
  library_->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library_->handle) {
    // dlerror may return null, hence the fallback text below.
    const char* reason = dlerror();
    throw CaptureUnavailableError("Cannot load the screen capture module " + path.string() + ": " +
                                  (reason ? reason : "unknown reason"));
  }
  using Entry = int (*)(const char*, std::unique_ptr<DesktopServices>*, std::string*);
  // Entry takes the display name and fills the services or the error text through the two
  // out-pointers.
  const auto entry = reinterpret_cast<Entry>(dlsym(library_->handle, kDesktopModuleEntry));
  if (!entry) {
    throw CaptureUnavailableError("The screen capture module " + path.string() +
                                  " has no entry point " + kDesktopModuleEntry);
  }
  std::string error;
  // A zero result means failure, and the module's own message becomes the exception text.
  if (!entry(displayName.c_str(), &services_, &error)) throw CaptureUnavailableError(error);
}

LoadedDesktop::LoadedDesktop(const std::filesystem::path& moduleFolder,
                             const std::string& displayName)
    : LoadedDesktop(moduleFolder, ChooseCaptureBackEnd(CaptureEnvironmentOfProcess()),
                    displayName) {}

LoadedDesktop::~LoadedDesktop() {
  services_.reset();  // its code lives in the module: before the module goes
}

std::filesystem::path RunningProgramFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable /proc/self/exe, the working directory stands in for the program's folder.
  return error ? std::filesystem::current_path() : self.parent_path();
}

std::filesystem::path CaptureModuleFolder() {
  // lexically_normal folds any ".." of the relative macro path without touching the filesystem.
  return (RunningProgramFolder() / TESSELINK_MODULES_FROM_PROGRAMS).lexically_normal();
}

}  // namespace tesselink
