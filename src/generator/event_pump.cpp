/*
 * Calls a user interface callback at most once per interval, timed by an injected millisecond
 * clock that defaults to the steady clock.
 */
#include "generator/event_pump.hpp"

#include <chrono>
#include <utility>

namespace tesselink {

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

EventPump::EventPump(std::function<void()> pump, MillisecondClock clock)
    : pump_(std::move(pump)),
      clock_(clock ? std::move(clock) : MillisecondClock(SteadyMilliseconds)) {}

bool EventPump::PumpEvents() {
  const std::int64_t now = clock_();
  // The first call always pumps. Exactly 600 ms after the last pump is still too soon, and the
  // time stored is the one read before pumping.
  if (last_ && now - *last_ <= kIntervalMs) return false;
  PumpNow();
  last_ = now;
  return true;
}

void EventPump::PumpNow() const {
  if (pump_) pump_();
}

}  // namespace tesselink
