/*
 * Formats frame positions for people: numbers count from 1, a frame's start time is the sum of
 * earlier durations, and times print as minutes:seconds.milliseconds.
 */
#include "model/frame_numbering.hpp"

#include <algorithm>
#include <cstdio>

namespace tesselink {

std::size_t FrameNumber(std::size_t index) {
  return index + 1;
}

FramePosition PositionOfFrame(const Recording& recording, std::size_t index) {
  (void)recording[index];
  std::int64_t start = 0;
  // Negative durations add nothing to the start.
  for (std::size_t i = 0; i < index; ++i) start += std::max(recording[i].Dur, 0);
  return {std::to_string(FrameNumber(index)) + " / " + std::to_string(recording.Count()),
          TimeText(start)};
}

std::string TimeText(std::int64_t milliseconds) {
  // Negative times print as zero.
  const std::int64_t ms = std::max<std::int64_t>(milliseconds, 0);
  const long long hours = ms / 3'600'000;
  const long long minutes = ms / 60'000 % 60;
  const long long seconds = ms / 1000 % 60;
  const long long rest = ms % 1000;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", hours, minutes, seconds, rest);
  } else {
    // Without hours the minutes are not padded: 61005 gives "1:01.005".
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", minutes, seconds, rest);
  }
  return text;
}

}  // namespace tesselink
