/*
 * Works out how many sub-steps a captured frame is split into so that the cursor glides between
 * positions, how long each output frame lasts, and where the cursor stands at each sub-step.
 */
#include "generator/cursor_smoothing.hpp"

#include <algorithm>
#include <cmath>

#include "model/cursor_types.hpp"

namespace tesselink {

int SubStepLength(int smoothing) {
  // Smoothing 0 gives 50 ms, 8 gives 18 ms and 10 gives 10 ms.
  return 50 - 4 * smoothing;
}

int MaxSubSteps(int smoothing) {
  // At smoothing 8, 1000 / 18 gives at most 55 sub-steps.
  return kLongestSmoothedFrame / SubStepLength(smoothing);
}

int SubStepCount(std::span<const TScreenshot> frames, std::size_t i, int smoothing) {
  if (smoothing == 0 || i + 1 >= frames.size()) return 0;
  const TScreenshot& frame = frames[i];
  const TScreenshot& next = frames[i + 1];
  if (frame.CurType == kCursorNone || next.CurType == kCursorNone) return 0;
  const double dx = static_cast<double>(next.CurX) - frame.CurX;
  const double dy = static_cast<double>(next.CurY) - frame.CurY;
  // A move of (3, 4) is 5 pixels and gets no sub-steps. A 100 ms frame that moves 10 pixels at
  // smoothing 8 gets 100 / 18 = 5.
  if (std::sqrt(dx * dx + dy * dy) <= 6.0) return 0;
  // A negative duration would make a negative count, and with it a division by zero below.
  return frame.Dur > 0 ? std::min(frame.Dur / SubStepLength(smoothing), MaxSubSteps(smoothing)) : 0;
}

std::int32_t OutputFrameDuration(std::int32_t duration, int subSteps) {
  // With 5 sub-steps a 100 ms frame gives output frames of 100 / 3 = 33 ms.
  return duration / (subSteps / 2 + 1);
}

CursorPosition SmoothedCursor(const TScreenshot& frame, const TScreenshot* next, int j, int n) {
  if (n == 0 || next == nullptr) return {frame.CurX, frame.CurY};
  const auto step = [&](std::int32_t from, std::int32_t to) {
    // The difference times j is formed in 64 bits; from 0 to 10 with j = 2 and n = 5 gives 4.
    return static_cast<int>(from + (static_cast<std::int64_t>(to) - from) * j / n);
  };
  return {step(frame.CurX, next->CurX), step(frame.CurY, next->CurY)};
}

}  // namespace tesselink
