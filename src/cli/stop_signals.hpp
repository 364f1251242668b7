#pragma once

#include <signal.h>

#include <csignal>
#include <iterator>

namespace tesselink::cli {

// Ctrl-C (or SIGTERM, SIGHUP) during a long run asks it to stop at its next check; a stopped
// run writes no file. A second request ends the tool at once: that too writes nothing, since
// the outputs have no names until they are complete. While an object lives, the signals are
// caught; its end puts back what was there before.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  bool Requested() const;

 private:
  static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kStopSignals)]{};
  bool installed_[std::size(kStopSignals)] = {};
};

}  // namespace tesselink::cli
