#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace tesselink {

// Frees memory that Xlib handed out.
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};
template <typename T>
using XPointer = std::unique_ptr<T, XFreeDeleter>;

// Catches the X errors of the requests made while it lives, instead of Xlib's default handler,
// which ends the program. Requests that other programs may refuse (a key grab held elsewhere, a
// window that has just gone) run inside a trap, and the caller asks Failed() afterwards.
// Traps do not nest; only one thread talks to the display.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server to process every request so far; true when any of them failed.
  bool Failed();
  // The error code of the first failure (BadAccess, BadWindow ...), 0 when none.
  int FirstError();

 private:
  Display* display_;
  XErrorHandler previous_;
};

}  // namespace tesselink
