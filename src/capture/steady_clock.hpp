#pragma once

#include <chrono>

namespace tesselink {

// The time source of frame durations and idle skipping: a steady clock, so that a change of the
// wall clock never shows up in a recording. Tests drive a fake one.
class SteadyClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~SteadyClock() = default;
  virtual TimePoint Now() = 0;
};

class SystemSteadyClock final : public SteadyClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace tesselink
