#pragma once

#include "model/raster.hpp"

namespace tesselink {

// How far the colours a GIF shows may stray from the rendered pictures'. A GIF has 256 colours
// at a time; once a recording has brought more than the shared table holds, a frame either
// sends a table of its own (up to 768 bytes, for a cursor that moved a few pixels) or shows
// some pixels in a near colour that the shared table already has. Screen pictures here are
// 15-bit, so closeness is counted in steps of 5-bit channels (8 of 255).
struct GifColourTolerance {
  // The largest difference in any channel, in 5-bit steps; 0 keeps every colour exact.
  int steps = 0;
  // A frame drawn in near colours must save at least this many bytes for each unit of its
  // error (the sum over its pixels of LumaError): a large area in slightly wrong colours
  // shows, and costs more SSIM than the bytes of a table are worth.
  double bytesPerError = 0;
  // What the coder may spend of each 8 x 8 window's structural similarity to the rendered
  // picture (1 - SSIM) by showing changed pixels in near shades that let a code cover more
  // pixels (see WindowErrorBudget); 0 keeps the pixels' own colours.
  double windowLoss = 0;
};

// The error (sum of LumaError) that costs about `loss` of the SSIM of an 8 x 8 window whose
// luma has this variance. An error uncorrelated with the picture adds its mean square to the
// variance the window shows, and SSIM's contrast-structure term (2 var + c2) / (2 var + added
// + c2) falls by about added / (2 var + c2): a flat window (var 0, c2 = 58.5) shows a few
// shades of noise plainly, while the edges of text (var in the thousands) hide them.
double WindowErrorBudget(double lumaVariance, double loss);

// `quality` 1 to 100: 100 keeps every colour exact; below, one more step per 20 points (1 step
// from 80 to 99); as the quality falls, the price of error falls and the lossy coding's
// budget grows.
GifColourTolerance ToleranceForQuality(int quality);

// Whether `shown` is within `steps` of `wanted` in each channel.
bool WithinSteps(const Colour& wanted, const Colour& shown, int steps);

// The error of showing `shown` for `wanted`: the squared difference of their luma (8-bit
// units). Luma is what the eye resolves finely, and what SSIM measures; a step of blue moves it
// by under 1, a step of green by almost 5.
double LumaError(const Colour& wanted, const Colour& shown);

// The luma of red, green and blue levels (or of their differences: it is linear), weighted as
// SSIM on screen pictures usually is (ITU-R BT.601).
inline double Luma(double r, double g, double b) {
  return 0.299 * r + 0.587 * g + 0.114 * b;
}

}  // namespace tesselink
