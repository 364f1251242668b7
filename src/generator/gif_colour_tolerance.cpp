#include "generator/gif_colour_tolerance.hpp"

#include <algorithm>
#include <cstdlib>

namespace tesselink {

GifColourTolerance ToleranceForQuality(int quality) {
  quality = std::clamp(quality, 1, 100);
  if (quality == 100) return {};
  const int steps = 1 + (99 - quality) / 20;
  // One step (8 of 255 in a channel) leaves text as sharp as it was: anti-aliased edges move by
  // a shade, not a pixel. The price of error, from screen recordings at 1280 x 800: a moving
  // cursor's frame (about 1,000 pixels, a few dozen a step off, a few hundred units) then
  // saves its 384-byte table, while a first frame whose few rare colours would be a shade off
  // for the whole recording keeps a table of its own when that costs little; the mean SSIM
  // stays above 0.99999 on a terminal session, a document and a toolkit application.
  // Lossy coding may spend 0.003 of a window's SSIM at 90 (spread over its life on screen,
  // see GifWindowLives): on a scrolling document and a toolkit application that takes a tenth
  // to a quarter off the bytes while the mean SSIM stays above 0.99997, and pixels keep within
  // the step above, so text edges move by a shade at most. Beyond about 0.005 the bytes barely
  // fall further: the one-step shades are used up, not the budget.
  return {.steps = steps,
          .bytesPerError = 0.02 * quality / 90.0,
          .windowLoss = 0.0003 * (100 - quality)};
}

bool WithinSteps(const Colour& wanted, const Colour& shown, int steps) {
  const auto step = [](int a, int b) { return std::abs((a >> 3) - (b >> 3)); };
  return step(wanted.r, shown.r) <= steps && step(wanted.g, shown.g) <= steps &&
         step(wanted.b, shown.b) <= steps;
}

double WindowErrorBudget(double lumaVariance, double loss) {
  constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
  constexpr double kPixels = 64;
  return loss * kPixels * (2 * lumaVariance + kC2);
}

double LumaError(const Colour& wanted, const Colour& shown) {
  const double d = Luma(wanted.r - shown.r, wanted.g - shown.g, wanted.b - shown.b);
  return d * d;
}

}  // namespace tesselink
