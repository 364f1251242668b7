#include "capture/frame_grabber.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "capture/cursor_classifier.hpp"
#include "model/cursor_types.hpp"
#include "model/screenshot.hpp"

namespace tesselink {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

std::int64_t WholeMillisecondsBetween(SteadyClock::TimePoint from, SteadyClock::TimePoint to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

std::int32_t ClampToInt32(std::int64_t value) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, kMax));
}

}  // namespace

FrameGrabber::FrameGrabber(DesktopServices& services, SteadyClock& clock, int encodingThreads)
    : services_(services), clock_(clock), encoder_(encodingThreads) {}

bool FrameGrabber::GrabFrame(Recording& frames, const Rect& captureRect, bool skipIdle,
                             GrabTrigger trigger) {
  // The time and the picture are taken first, so that the durations follow the ticks; storing
  // the pictures encoded meanwhile (which writes them to the spool) comes after.
  const SteadyClock::TimePoint now = clock_.Now();

  if (skipIdle) {
    // No input since the last grab or skipped tick (with a little slack for the tick itself):
    // skip, and move the mark forward, so the pause is cut out of the recording.
    const std::int64_t idle = services_.IdleMilliseconds();
    const std::int64_t since = lastGrabTime_ ? WholeMillisecondsBetween(*lastGrabTime_, now) + 16
                                             : std::numeric_limits<std::int64_t>::max();
    if (idle > since) {
      lastGrabTime_ = now;
      ++statistics_.skippedTicks;
      StoreFinishedPictures(frames);
      return false;
    }
  }

  // The new frame starts with Dur = 360 and everything else empty; it joins the recording once
  // its fields are set, or with the fields set so far when a step fails.
  const std::size_t index = frames.Count();
  if (index > 0 && trigger == GrabTrigger::kCaptureTimer && lastGrabTime_) {
    frames.SetFrameDuration(index - 1, ClampToInt32(WholeMillisecondsBetween(*lastGrabTime_, now)));
    if (spooler_) spooler_->DurationChanged(frames, index - 1);
  }
  lastGrabTime_ = now;

  TScreenshot frame;
  ScreenPicture picture;
  bool repeat = false;
  std::optional<std::uint64_t> serial;
  try {
    const auto cursorStart = std::chrono::steady_clock::now();
    const ScreenPoint mouse = services_.CursorPosition();
    frame.CurX = mouse.x - captureRect.left - kCursorHotSpot;
    frame.CurY = mouse.y - captureRect.top - kCursorHotSpot;
    frame.Down = mouseDownLatch_;
    const std::optional<CursorImage> cursor = services_.CursorInformation();
    frame.CurType = CursorTypeName(cursor, systemCursors_);
    if (frame.CurType == kCursorUndef) frame.CurPic = UndefCursorPicture(*cursor);
    const auto grabStart = std::chrono::steady_clock::now();
    statistics_.cursorMilliseconds += Milliseconds(grabStart - cursorStart).count();

    // Read before the grab: a picture that arrives during the grab changes the serial again, so
    // the next tick reads the screen anew rather than repeating a picture that missed it.
    serial = services_.PictureSerial();
    repeat = PictureUnchanged(serial, captureRect, frames);
    if (!repeat) {
      lastPicture_.reset();
      picture = services_.GrabScreen(captureRect);
    }
    statistics_.grabMilliseconds +=
        Milliseconds(std::chrono::steady_clock::now() - grabStart).count();
  } catch (...) {
    frames.Append(std::move(frame));
    if (spooler_) spooler_->Store(frames, index, {});
    throw;
  }
  frames.Append(std::move(frame));
  std::optional<std::size_t> repeatOf;
  if (repeat) {
    repeatOf = lastPicture_->frame;
    ++statistics_.repeatedPictures;
  } else {
    encoder_.Add(index, std::move(picture));
    if (serial) lastPicture_ = LastPicture{index, captureRect, *serial};
  }
  ++statistics_.frames;

  mouseDownLatch_ = false;
  if (startButtonPoll_) startButtonPoll_();
  // Last, as a spool that stops raises its failure here.
  if (repeatOf && spooler_) spooler_->StoreRepeat(frames, index, *repeatOf);
  if (repeatOf && !spooler_) RepeatPicture(frames, index, *repeatOf);
  StoreFinishedPictures(frames);
  return true;
}

void FrameGrabber::PollButtons() {
  if (services_.MouseButtonsDown() != 0) mouseDownLatch_ = true;
}

void FrameGrabber::StoreFinishedPictures(Recording& frames) {
  StorePictures(frames, encoder_.TakeFinished());
}

void FrameGrabber::WaitForPictures(Recording& frames) {
  // The session ends here: the next one starts a recording of its own, which repeats nothing
  // of this one.
  lastPicture_.reset();
  StorePictures(frames, encoder_.WaitForAll());
}

bool FrameGrabber::PictureUnchanged(const std::optional<std::uint64_t>& serial, const Rect& area,
                                    const Recording& frames) const {
  return serial && lastPicture_ && lastPicture_->serial == *serial && lastPicture_->area == area &&
         lastPicture_->frame < frames.Count();
}

void FrameGrabber::RepeatPicture(Recording& frames, std::size_t frame, std::size_t source) {
  if (!frames[source].Im.empty()) {
    frames.SetCapturedPicture(frame, frames[source].Im);
  } else {
    pendingRepeats_.emplace_back(frame, source);
  }
}

void FrameGrabber::StorePictures(Recording& frames, std::vector<EncodedFrame> encoded) {
  std::exception_ptr firstError;
  std::vector<std::size_t> failed;
  for (EncodedFrame& result : encoded) {
    statistics_.encodeMilliseconds += result.encodeMilliseconds;
    if (result.error) {
      if (!firstError) firstError = result.error;
      failed.push_back(result.frame);
    } else {
      statistics_.pngBytes += result.png.size();
    }
    if (!spooler_) {
      if (!result.error && result.frame < frames.Count()) {
        frames.SetCapturedPicture(result.frame, PictureBytes(std::move(result.png)));
      }
      continue;
    }
    // A frame without a picture still goes to the spool, so that the frames after it can
    // follow; a spool that stops on the way keeps the remaining pictures on the heap.
    try {
      spooler_->Store(frames, result.frame,
                      result.error ? std::vector<std::uint8_t>() : std::move(result.png));
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  }
  // Repeats of a picture that is now stored share it; repeats of one that failed stay without
  // a picture, as their source does.
  std::erase_if(pendingRepeats_, [&](const std::pair<std::size_t, std::size_t>& repeat) {
    const auto [frame, source] = repeat;
    if (std::find(failed.begin(), failed.end(), source) != failed.end()) return true;
    if (frame >= frames.Count() || source >= frames.Count()) return true;
    if (frames[source].Im.empty()) return false;
    frames.SetCapturedPicture(frame, frames[source].Im);
    return true;
  });
  if (firstError) std::rethrow_exception(firstError);
}

}  // namespace tesselink
