#include "generator/frame_renderer.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "generator/cursor_smoothing.hpp"
#include "generator/generation_settings.hpp"
#include "generator/pixel_rows.hpp"
#include "generator/sheet_encoder.hpp"
#include "model/cursor_overlay.hpp"
#include "model/drawing.hpp"
#include "model/frame_pictures.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

struct TimedPicture {
  PixelImage picture;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t Duration() const { return end - start; }
};

// Joins the rendered pictures before they reach the encoder: a picture equal to the one before
// only lengthens it, and a picture shorter than the minimum gives its time to the next one
// (which then starts earlier). The last two pictures are held back, because a short picture
// that vanishes can make its neighbours equal.
class TimelineJoiner {
 public:
  TimelineJoiner(std::int64_t minimum, const std::function<void(const RenderedFrame&)>& sink)
      : minimum_(std::max<std::int64_t>(1, minimum)), sink_(sink) {}

  void Add(TimedPicture frame) {
    if (!held_.empty() && SamePicture(held_.back().picture, frame.picture)) {
      held_.back().end = frame.end;
      Recycle(std::move(frame.picture));
      return;
    }
    if (!held_.empty() && held_.back().Duration() < minimum_) {
      frame.start = held_.back().start;
      Recycle(std::move(held_.back().picture));
      held_.pop_back();
      if (!held_.empty() && SamePicture(held_.back().picture, frame.picture)) {
        held_.back().end = frame.end;
        Recycle(std::move(frame.picture));
        return;
      }
    }
    if (held_.size() == 2) Emit();
    held_.push_back(std::move(frame));
  }

  void Finish() {
    if (held_.size() == 2 && held_.back().Duration() < minimum_) {
      // The last picture is the state the recording ends on: it keeps its place, with time
      // taken from the one before, or shows over both when that one is short too.
      TimedPicture& before = held_.front();
      TimedPicture& last = held_.back();
      const std::int64_t needed = minimum_ - last.Duration();
      if (before.Duration() - needed >= minimum_) {
        before.end -= needed;
        last.start -= needed;
      } else {
        last.start = before.start;
        Recycle(std::move(before.picture));
        held_.erase(held_.begin());
      }
    }
    if (held_.size() == 1 && held_.back().Duration() < minimum_) {
      held_.back().end = held_.back().start + minimum_;
    }
    while (!held_.empty()) Emit();
  }

  // A picture buffer no longer needed, to be filled again (copying into a buffer of the right
  // size is much cheaper than making a new one), or an empty picture.
  PixelImage Spare() {
    if (spare_.empty()) return PixelImage();
    PixelImage picture = std::move(spare_.back());
    spare_.pop_back();
    return picture;
  }

 private:
  static bool SamePicture(const PixelImage& a, const PixelImage& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           SamePixels(a.Pixels().data(), b.Pixels().data(), static_cast<int>(a.Pixels().size()));
  }

  void Recycle(PixelImage picture) {
    if (spare_.size() < 2) spare_.push_back(std::move(picture));
  }

  void Emit() {
    TimedPicture& frame = held_.front();
    sink_(RenderedFrame{frame.picture, frame.start, frame.Duration()});
    Recycle(std::move(frame.picture));
    held_.erase(held_.begin());
  }

  std::int64_t minimum_;
  const std::function<void(const RenderedFrame&)>& sink_;
  std::vector<TimedPicture> held_;
  std::vector<PixelImage> spare_;
};

// Recording time (the player's milliseconds) to time at the chosen speed, rounded: each
// picture's end is converted, not its length, so the rounding never adds up.
std::int64_t AtSpeed(std::int64_t recordingMs, int tenths) {
  return (recordingMs * 20 + tenths) / (2 * static_cast<std::int64_t>(tenths));
}

// The picture shrunk to 1 / divisor and reduced to 15-bit colour.
PixelImage ShrunkAndReduced(const PixelImage& picture, int divisor) {
  PixelImage small(ScaledSide(picture.Width(), divisor), ScaledSide(picture.Height(), divisor));
  StretchDraw(small, Rect{0, 0, small.Width(), small.Height()}, picture);
  ReduceToFifteenBits(small);
  return small;
}

// The pixels of `small` (ShrunkAndReduced of `picture`) whose blocks of `picture` meet the
// cursor's box, shrunk and reduced again from `picture`: the rest of `small` is unchanged by
// what is drawn in the box. Each shrunk pixel averages the block StretchDraw gives it, so a
// pixel one block before and after the box's covers is enough.
void ReshrinkCursorBox(const PixelImage& picture, PixelImage& small, const CursorPosition& cursor) {
  const std::int64_t sw = picture.Width(), sh = picture.Height();
  const std::int64_t tw = small.Width(), th = small.Height();
  const std::int64_t left = std::max<std::int64_t>(cursor.x, 0);
  const std::int64_t top = std::max<std::int64_t>(cursor.y, 0);
  const std::int64_t right = std::min<std::int64_t>(cursor.x + std::int64_t{kCursorBoxSize}, sw);
  const std::int64_t bottom = std::min<std::int64_t>(cursor.y + std::int64_t{kCursorBoxSize}, sh);
  if (left >= right || top >= bottom) return;
  const int x0 = static_cast<int>(std::max<std::int64_t>(0, left * tw / sw - 1));
  const int y0 = static_cast<int>(std::max<std::int64_t>(0, top * th / sh - 1));
  const int x1 = static_cast<int>(std::min<std::int64_t>(tw, right * tw / sw + 2));
  const int y1 = static_cast<int>(std::min<std::int64_t>(th, bottom * th / sh + 2));
  PixelImage part(x1 - x0, y1 - y0);
  // The whole picture's mapping, shifted so that only the part's pixels land in it.
  StretchDraw(part, Rect{-x0, -y0, static_cast<int>(tw) - x0, static_cast<int>(th) - y0}, picture);
  ReduceToFifteenBits(part);
  CopyPixels(part, small, 0, 0, x0, y0, part.Width(), part.Height());
}

// The cursor box, the only part of a reduced picture that drawing the cursor changed.

void ReduceCursorBox(PixelImage& picture, const CursorPosition& cursor) {
  for (int y = std::max(0, cursor.y); y < std::min(picture.Height(), cursor.y + kCursorBoxSize);
       ++y) {
    Colour* row = picture.Row(y);
    for (int x = std::max(0, cursor.x); x < std::min(picture.Width(), cursor.x + kCursorBoxSize);
         ++x) {
      row[x] = Opaque(ReduceChannel(row[x].r), ReduceChannel(row[x].g), ReduceChannel(row[x].b));
    }
  }
}

std::string DefaultFrameName(std::size_t i) {
  return "Frame " + std::to_string(i + 1);
}

}  // namespace

int SpeedTenths(std::string_view speedText) {
  const auto& speeds = SpeedTexts();
  if (std::find(speeds.begin(), speeds.end(), speedText) == speeds.end()) {
    throw GenerationError("The speed must be one of the speed list, not \"" +
                          std::string(speedText) + "\"");
  }
  // Every entry is "D.D".
  return (speedText[0] - '0') * 10 + (speedText[2] - '0');
}

int ScaledSide(int side, int divisor) {
  return std::max(1, side / std::max(1, divisor));
}

RenderPlan PlanRender(std::span<const TScreenshot> frames, const RenderSettings& settings) {
  RenderPlan plan;
  if (frames.empty()) return plan;
  PictureSize size;
  try {
    size = PngSize(frames.front().Im);
  } catch (const std::exception& e) {
    throw GenerationError(DefaultFrameName(0) + ": " + e.what());
  }
  plan.width = ScaledSide(size.width, settings.scaleDivisor);
  plan.height = ScaledSide(size.height, settings.scaleDivisor);
  std::int64_t recording = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const int n = SubStepCount(frames, i, settings.smoothing);
    const int outputs = std::max(n, 1);
    plan.maxFrames += outputs;
    recording += static_cast<std::int64_t>(outputs) *
                 std::max<std::int32_t>(0, OutputFrameDuration(frames[i].Dur, n));
  }
  plan.totalMs = AtSpeed(recording, SpeedTenths(settings.speedText));
  return plan;
}

void RenderFrames(std::span<const TScreenshot> frames, const RenderSettings& settings,
                  const std::function<void(const RenderedFrame&)>& sink,
                  const std::function<void(int done, int count)>& afterCapturedFrame,
                  const std::function<std::string(std::size_t i)>& frameName) {
  const int tenths = SpeedTenths(settings.speedText);
  const auto name = [&frameName](std::size_t i) {
    return frameName ? frameName(i) : DefaultFrameName(i);
  };
  TimelineJoiner joiner(settings.minimumFrameMs, sink);
  FrameSizeRule sizes;
  std::int64_t recording = 0;  // the player's clock: the end of the last output frame
  const int count = static_cast<int>(frames.size());
  for (int i = 0; i < count; ++i) {
    const std::size_t index = static_cast<std::size_t>(i);
    const TScreenshot& frame = frames[index];
    const TScreenshot* next = index + 1 < frames.size() ? &frames[index + 1] : nullptr;
    PixelImage decoded;
    try {
      decoded = DecodePng(frame.Im);
      sizes.Check(index, {decoded.Width(), decoded.Height()});
    } catch (const std::exception& e) {
      throw GenerationError(name(index) + ": " + e.what());
    }
    // Reduced (and shrunk) once; for each cursor position only the cursor's box is drawn on
    // the picture as decoded and only the pixels it reaches are made again, which gives the
    // very pixels of drawing, shrinking and reducing the whole picture each time.
    const bool shrink = settings.scaleDivisor > 1;
    PixelImage reduced;
    PixelImage underCursor(kCursorBoxSize, kCursorBoxSize);
    if (shrink) {
      reduced = ShrunkAndReduced(decoded, settings.scaleDivisor);
    } else {
      reduced = decoded;
      ReduceToFifteenBits(reduced);
    }
    const int n = SubStepCount(frames, index, settings.smoothing);
    const std::int64_t duration = std::max<std::int32_t>(0, OutputFrameDuration(frame.Dur, n));
    for (int j = 0; j < std::max(n, 1); ++j) {
      PixelImage picture = joiner.Spare();
      const CursorPosition cursor = SmoothedCursor(frame, next, j, n);
      if (shrink) {
        picture = reduced;
        // The decoded picture is drawn on again at the next place: its box is put back after.
        CopyPixels(decoded, underCursor, cursor.x, cursor.y, 0, 0, kCursorBoxSize, kCursorBoxSize);
        DrawCursorOnPicture(decoded, frame, cursor.x, cursor.y);
        ReshrinkCursorBox(decoded, picture, cursor);
        CopyPixels(underCursor, decoded, 0, 0, cursor.x, cursor.y, kCursorBoxSize, kCursorBoxSize);
      } else {
        picture = reduced;
        CopyPixels(decoded, picture, cursor.x, cursor.y, cursor.x, cursor.y, kCursorBoxSize,
                   kCursorBoxSize);
        DrawCursorOnPicture(picture, frame, cursor.x, cursor.y);
        ReduceCursorBox(picture, cursor);
      }
      const std::int64_t start = AtSpeed(recording, tenths);
      recording += duration;
      joiner.Add(TimedPicture{std::move(picture), start, AtSpeed(recording, tenths)});
    }
    if (afterCapturedFrame) afterCapturedFrame(i + 1, count);
  }
  joiner.Finish();
}

}  // namespace tesselink
