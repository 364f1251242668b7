#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/raster.hpp"
#include "model/screenshot.hpp"

namespace tesselink {

// The frames of a recording as a viewer of its web animation sees them, for the exports that
// carry whole pictures (GIF, videos, animated images): each captured picture reduced to 15-bit
// colour like the tile sheet, the cursor drawn at its smoothed positions with its click mark,
// and each picture's time on screen at the chosen speed.

// The speed factor of a speed text ("0.4" ... "3.0") in tenths; a GenerationError for a text
// that is not one of SpeedTexts().
int SpeedTenths(std::string_view speedText);

struct RenderSettings {
  // One of SpeedTexts(): every duration is divided by it, as the player does.
  std::string speedText = "1.0";
  // Cursor smoothing 0 (off) to kMaxSmoothing, as for the web animation.
  int smoothing = 8;
  // The pictures are shrunk to 1 / scaleDivisor of their size (each pixel the average of the
  // pixels it covers), then reduced to 15-bit colour again. 1 keeps them as they are.
  int scaleDivisor = 1;
  // A picture shown for less than this is not given on its own: the next picture takes its
  // time (a format's shortest delay, a frame rate cap). At least 1 ms is always kept, so that
  // no two pictures start at the same moment.
  int minimumFrameMs = 1;
};

// One picture of the export and its place on the timeline, in milliseconds from the start.
struct RenderedFrame {
  const PixelImage& picture;
  std::int64_t startMs = 0;
  std::int64_t durationMs = 0;
};

// What an export will hold, known from the frames' data and their PNG headers alone, before
// any picture is decoded, so that a recording a format cannot hold is refused at once.
struct RenderPlan {
  int width = 0;
  int height = 0;
  // Output frames before equal pictures and short ones are joined: the most the export gets.
  std::int64_t maxFrames = 0;
  // The length of the animation at the chosen speed.
  std::int64_t totalMs = 0;
};
// Raises a GenerationError for a first frame that is not a PNG file.
RenderPlan PlanRender(std::span<const TScreenshot> frames, const RenderSettings& settings);

// The size of a picture shrunk by the divisor (at least one pixel a side).
int ScaledSide(int side, int divisor);

// Renders the frames in order and hands `sink` each picture that differs from the one before,
// with the time it stays (pictures that do not change are given once, with their durations
// added up). After each captured frame `afterCapturedFrame(done, count)` is called: it reports
// progress and may raise to stop the run. A picture that cannot be decoded, or whose size
// differs from the first frame's, raises a GenerationError that names the frame (`frameName`
// gives the frame's name for index i). The pictures passed to `sink` live only for the call.
void RenderFrames(std::span<const TScreenshot> frames, const RenderSettings& settings,
                  const std::function<void(const RenderedFrame&)>& sink,
                  const std::function<void(int done, int count)>& afterCapturedFrame = {},
                  const std::function<std::string(std::size_t i)>& frameName = {});

}  // namespace tesselink
