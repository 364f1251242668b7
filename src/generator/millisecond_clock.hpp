#pragma once

#include <cstdint>
#include <functional>

namespace tesselink {

// Milliseconds from any fixed start; the pipeline's timing log and the generation job read it,
// tests give a clock of their own.
using MillisecondClock = std::function<std::int64_t()>;
// A monotonic clock in milliseconds.
std::int64_t SteadyMilliseconds();

}  // namespace tesselink
