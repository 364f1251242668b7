#include "cli/stop_signals.hpp"

namespace tesselink::cli {
namespace {

// The flag is the one state a signal handler may touch.
volatile sig_atomic_t interruptRequested = 0;

extern "C" void OnStopSignal(int signal) {
  if (interruptRequested != 0) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);  // delivered as the handler returns
    return;
  }
  interruptRequested = 1;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
  interruptRequested = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    installed_[i] = sigaction(kStopSignals[i], &action, &previous_[i]) == 0;
  }
}

InterruptCatcher::~InterruptCatcher() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (installed_[i]) sigaction(kStopSignals[i], &previous_[i], nullptr);
  }
}

bool InterruptCatcher::Requested() const {
  return interruptRequested != 0;
}

}  // namespace tesselink::cli
