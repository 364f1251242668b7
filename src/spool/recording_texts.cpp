/*
 * Formats a recording's length and its start time for display.
 */
#include "spool/recording_texts.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tesselink {

std::string LengthText(std::int64_t milliseconds) {
  // Negative lengths show as 0:00; 3725000 ms is 3725 s and shows as 1:02:05, while 65000 ms shows
  // as 1:05.
  const std::int64_t seconds = std::max<std::int64_t>(milliseconds, 0) / 1000;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

std::string StartTimeText(std::int64_t unixMilliseconds) {
  // 0 is the value JournalContents holds when the header is missing.
  if (unixMilliseconds == 0) return "an unknown date";
  const auto seconds = static_cast<std::time_t>(unixMilliseconds / 1000);
  std::tm local{};
  // localtime_r fills the caller's struct rather than shared static storage.
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace tesselink
