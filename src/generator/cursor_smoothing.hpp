#pragma once

#include <cstdint>
#include <span>

#include "model/screenshot.hpp"

namespace tesselink {

// Smoothing runs from 0 (off) to 10; each step shortens the sub-step length by 4 ms.
inline constexpr int kMaxSmoothing = 10;

// The length of one cursor sub-step in milliseconds for smoothing s (18 ms at the default 8).
int SubStepLength(int smoothing);

// The most sub-steps a captured frame gets: as many as a frame of one second. Sub-steps make a
// short move look smooth; a longer frame moves its cursor in no more steps (each one longer),
// so that a frame that stays for hours cannot become millions of output frames.
inline constexpr int kLongestSmoothedFrame = 1000;  // milliseconds
int MaxSubSteps(int smoothing);

// The number of sub-steps of captured frame i: its duration divided by the sub-step length, at
// most MaxSubSteps, when the cursor is shown on frames i and i + 1 and moves more than 6 pixels
// between them; else 0. A negative duration gives 0 as well.
int SubStepCount(std::span<const TScreenshot> frames, std::size_t i, int smoothing);

// The duration of each output frame of a captured frame of duration `duration` with n sub-steps.
std::int32_t OutputFrameDuration(std::int32_t duration, int subSteps);

// The cursor box corner at sub-step j of n: from this frame's position towards the next one's,
// in n equal steps, truncated towards zero. With n = 0 it is the frame's own position.
struct CursorPosition {
  int x = 0;
  int y = 0;
  bool operator==(const CursorPosition&) const = default;
};
CursorPosition SmoothedCursor(const TScreenshot& frame, const TScreenshot* next, int j, int n);

}  // namespace tesselink
