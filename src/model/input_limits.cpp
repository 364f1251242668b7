/*
 * Writes a limit in the largest unit dividing it exactly: 268435456 gives "256 MiB", 1536 stays
 * "1536 bytes".
 */
#include "model/input_limits.hpp"

#include <iterator>

namespace tesselink {

std::string LimitText(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + kUnits[unit];
}

}  // namespace tesselink
