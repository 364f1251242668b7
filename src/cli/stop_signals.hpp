#pragma once

#include <csignal>
#include <iterator>
#include <string>

namespace tesselink {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP, while this lives, ask a long command to stop at its
// next check instead of ending the program, so that it can keep or clean up its work. A second
// one ends the program at once, as the signal would have. A signal that was ignored when the
// program started (nohup ignores SIGHUP) stays ignored. One at a time per program.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool Requested() const { return Signal() != 0; }
  // The signal that asked to stop, 0 while none has.
  int Signal() const;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)]{};
  bool installed_[std::size(kSignals)] = {};
};

// Why a program was asked to stop, in words: "Ctrl-C", "SIGTERM", "SIGHUP (the terminal or
// the session closed)".
std::string StopSignalText(int signal);

}  // namespace tesselink
