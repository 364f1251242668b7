#include "capture/frame_spooler.hpp"

#include <utility>

namespace tesselink {

FrameSpooler::FrameSpooler(SpoolWriter& writer, SpaceCheck checkSpace)
    : writer_(writer), checkSpace_(std::move(checkSpace)) {}

void FrameSpooler::Store(Recording& frames, std::size_t index, std::vector<std::uint8_t> png) {
  if (!spooling_) {
    if (index < frames.Count()) frames.ReplacePicture(index, PictureBytes(std::move(png)));
    return;
  }
  waiting_.emplace(index, std::move(png));
  WriteWaitingFrames(frames);
}

void FrameSpooler::WriteWaitingFrames(Recording& frames) {
  for (auto next = waiting_.find(writer_.FrameCount()); next != waiting_.end();
       next = waiting_.find(writer_.FrameCount())) {
    const std::size_t index = next->first;
    std::vector<std::uint8_t> png = std::move(next->second);
    waiting_.erase(next);
    // A frame that left the recording meanwhile (an edit during a hotkey capture) is spooled
    // with its picture alone, so that the frames after it can follow.
    const bool inRecording = index < frames.Count();
    try {
      const PictureBytes spooled =
          writer_.AppendFrame(inRecording ? frames[index] : TScreenshot(), png);
      if (inRecording && !png.empty()) frames.ReplacePicture(index, spooled);
      if (checkSpace_) checkSpace_();
    } catch (...) {
      // The frame keeps its picture; if it did not reach the spool it stays on the heap.
      if (inRecording && frames[index].Im.empty()) {
        frames.ReplacePicture(index, PictureBytes(std::move(png)));
      }
      spooling_ = false;
      for (auto& [later, picture] : std::exchange(waiting_, {})) {
        if (later < frames.Count()) frames.ReplacePicture(later, PictureBytes(std::move(picture)));
      }
      throw;
    }
  }
}

void FrameSpooler::DurationChanged(const Recording& frames, std::size_t index) {
  // A frame not written yet takes its duration along when it is.
  if (!spooling_ || index >= writer_.FrameCount()) return;
  try {
    writer_.SetDuration(index, frames[index].Dur);
  } catch (...) {
    spooling_ = false;
    throw;
  }
}

}  // namespace tesselink
