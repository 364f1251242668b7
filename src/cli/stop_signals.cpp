/*
 * Turns the first SIGINT, SIGTERM or SIGHUP into a recorded stop request that a long command
 * polls, and a second one into the signal's default action. The constructor installs one shared
 * handler for each signal that is not already ignored, keeping the previous action. The destructor
 * restores only the actions it replaced. The request lives in one file-scope variable, which each
 * construction resets.
 */
#include "cli/stop_signals.hpp"

#include <signal.h>

namespace tesselink {
namespace {

// The one state a signal handler may touch.
volatile sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  // A signal arriving while one is already recorded restores the default action and raises the
  // signal again, so the program ends as if it had never been caught.
  if (stopSignal != 0) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);  // delivered as the handler returns
    return;
  }
  stopSignal = signal;
}

}  // namespace

StopSignals::StopSignals() {
  // Cleared so that a request recorded under an earlier instance does not carry over.
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction current {};
    // A signal whose action cannot be read, or that is ignored, is left alone, and installed_
    // stays false for it.
    if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    // installed_ is set only when the handler went in, so the destructor restores only those
    // signals.
    installed_[i] = sigaction(kSignals[i], &action, &previous_[i]) == 0;
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (installed_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
  }
}

int StopSignals::Signal() const {
  return stopSignal;
}

std::string StopSignalText(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP (the terminal or the session closed)";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace tesselink
