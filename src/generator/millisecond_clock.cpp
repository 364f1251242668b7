/*
 * Reads the steady clock as whole milliseconds; only differences between readings carry meaning.
 */
#include "generator/millisecond_clock.hpp"

#include <chrono>

namespace tesselink {

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tesselink
