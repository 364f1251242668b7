/*
 * Swaps in a process-wide Xlib error handler for each trap's lifetime, and syncs with the server
 * so the errors of pending requests land in the trap.
 */
#include "capture/x11/xlib_support.hpp"

#include <atomic>

namespace tesselink {
namespace {

std::atomic<int> trappedError{0};

int RecordError(Display*, XErrorEvent* event) {
  int expected = 0;
  // Only the first error is kept; later ones fail the exchange.
  trappedError.compare_exchange_strong(expected, event->error_code);
  return 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  trappedError = 0;
  previous_ = XSetErrorHandler(RecordError);
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

bool ErrorTrap::Failed() {
  return FirstError() != 0;
}

int ErrorTrap::FirstError() {
  XSync(display_, False);
  return trappedError;
}

}  // namespace tesselink
