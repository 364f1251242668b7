#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tesselink {

// Milliseconds from any fixed start; the pipeline's timings and the pump's throttle read it.
using MillisecondClock = std::function<std::int64_t()>;
// A monotonic clock in milliseconds.
std::int64_t SteadyMilliseconds();

// Lets the user interface process its pending events during a long run, at most every 600 ms
// in the passes that pump often.
class EventPump {
 public:
  static constexpr std::int64_t kIntervalMs = 600;

  // Either may be empty: no events to process, or the steady clock.
  explicit EventPump(std::function<void()> pump, MillisecondClock clock = {});

  // Processes the events when more than 600 ms have passed since the last time it did (or
  // when it never did); returns whether it did.
  bool PumpEvents();
  // Processes the events now, without touching the 600 ms interval.
  void PumpNow() const;

 private:
  std::function<void()> pump_;
  MillisecondClock clock_;
  std::optional<std::int64_t> last_;
};

}  // namespace tesselink
