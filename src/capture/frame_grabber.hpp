#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "capture/desktop_services.hpp"
#include "capture/encoding_queue.hpp"
#include "capture/frame_spooler.hpp"
#include "capture/steady_clock.hpp"
#include "model/drawing.hpp"
#include "model/recording.hpp"

namespace tesselink {

// What asked for a frame: only the capture timer measures the previous frame's duration.
enum class GrabTrigger { kCaptureTimer, kFrameHotKey };

// Where the time of the grabs went, summed over all grabs since the grabber was made.
struct GrabStatistics {
  std::size_t frames = 0;
  std::size_t skippedTicks = 0;
  // Frames that repeat the last picture because the desktop sent no new one: nothing was read
  // or encoded for them.
  std::size_t repeatedPictures = 0;
  double grabMilliseconds = 0;    // reading the screen pixels
  double cursorMilliseconds = 0;  // mouse position and cursor shape
  double encodeMilliseconds = 0;  // PNG encoding, on the encoding threads
  std::uint64_t pngBytes = 0;
};

// Takes frames: each grab appends a TScreenshot with the cursor as data and the picture of the
// capture rectangle, measures how long the previous frame stayed on screen, and can skip ticks
// without keyboard or mouse input. A fast button poll latches clicks between two grabs.
//
// Pictures are encoded on worker threads (EncodingQueue): a frame's `Im` is filled when its
// encoding is done, by StoreFinishedPictures (each grab calls it) or WaitForPictures, which
// a session runs when it stops, before the recording is used. Frames keep their order; their
// durations are the times between the grabs.
//
// On a desktop that tells when its picture changes (DesktopServices::PictureSerial), a tick
// that comes before a new picture repeats the last one: the frame shares its bytes, and neither
// is the screen read nor a picture encoded again. The cursor is still read for every frame. A
// spool names the repeated picture's bytes again rather than storing them twice.
class FrameGrabber {
 public:
  FrameGrabber(DesktopServices& services, SteadyClock& clock, int encodingThreads = 0);

  // The standard cursors of the desktop's theme, compared with unnamed cursors; load once at
  // start-up (the services' LoadSystemCursors).
  void SetSystemCursors(SystemCursorSet cursors) { systemCursors_ = std::move(cursors); }
  // Run after every grab: the window switches its button poll timer on.
  void SetButtonPollStarter(std::function<void()> start) { startButtonPoll_ = std::move(start); }
  // Frames go to this spool as their pictures are encoded; none keeps them on the heap.
  void SetSpooler(FrameSpooler* spooler) { spooler_ = spooler; }

  // One tick of the capture timer, or a frame hotkey press. Returns whether a frame was added;
  // false when the tick was skipped for lack of input (`skipIdle`). A failure after the frame
  // was appended leaves the frame with the fields set so far and passes on.
  bool GrabFrame(Recording& frames, const Rect& captureRect, bool skipIdle, GrabTrigger trigger);
  // When the last frame was grabbed or the last tick skipped, by the grabber's clock: a timer
  // that counts its next tick from here never makes a frame shorter than its interval.
  std::optional<SteadyClock::TimePoint> LastGrabTime() const { return lastGrabTime_; }
  // The button poll (every 8 ms): latches a press of any mouse button for the next frame.
  void PollButtons();

  // Puts the pictures encoded so far into their frames, without waiting. A failed encoding is
  // raised after the other pictures are stored; its frame keeps no picture.
  void StoreFinishedPictures(Recording& frames);
  // Waits for every picture still being encoded and puts each into its frame.
  void WaitForPictures(Recording& frames);

  bool MouseDownLatch() const { return mouseDownLatch_; }
  const GrabStatistics& Statistics() const { return statistics_; }

 private:
  void StorePictures(Recording& frames, std::vector<EncodedFrame> encoded);
  // Whether a frame taken now would show the same pixels as the last grabbed picture.
  bool PictureUnchanged(const std::optional<std::uint64_t>& serial, const Rect& area,
                        const Recording& frames) const;
  void RepeatPicture(Recording& frames, std::size_t frame, std::size_t source);

  // The last grabbed picture on a desktop that gives picture serials: its frame, its area and
  // the serial read before it was grabbed.
  struct LastPicture {
    std::size_t frame = 0;
    Rect area;
    std::uint64_t serial = 0;
  };
  std::optional<LastPicture> lastPicture_;
  // Frames that repeat a picture still being encoded, each with the frame that encodes it.
  std::vector<std::pair<std::size_t, std::size_t>> pendingRepeats_;

  DesktopServices& services_;
  SteadyClock& clock_;
  EncodingQueue encoder_;
  SystemCursorSet systemCursors_;
  std::function<void()> startButtonPoll_;
  FrameSpooler* spooler_ = nullptr;
  // When the last frame was grabbed or the last tick skipped; none counts as long ago.
  std::optional<SteadyClock::TimePoint> lastGrabTime_;
  bool mouseDownLatch_ = false;
  GrabStatistics statistics_;
};

}  // namespace tesselink
