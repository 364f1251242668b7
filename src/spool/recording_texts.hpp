#pragma once

#include <cstdint>
#include <string>

namespace tesselink {

// How long a recording plays: "m:ss", or "h:mm:ss" from an hour on (seconds rounded down).
std::string LengthText(std::int64_t milliseconds);

// When a recording started, in local time: "2025-03-14 09:30"; "an unknown date" for 0.
std::string StartTimeText(std::int64_t unixMilliseconds);

}  // namespace tesselink
