#include "capture/frame_spooler.hpp"

#include <algorithm>
#include <utility>

namespace tesselink {

FrameSpooler::FrameSpooler(SpoolWriter& writer, SpaceCheck checkSpace)
    : writer_(writer), checkSpace_(std::move(checkSpace)) {}

void FrameSpooler::Store(Recording& frames, std::size_t index, std::vector<std::uint8_t> png) {
  if (!spooling_) {
    KeepOnHeap(frames, index, {std::move(png), std::nullopt});
    return;
  }
  waiting_.emplace(index, WaitingPicture{std::move(png), std::nullopt});
  WriteWaitingFrames(frames);
}

void FrameSpooler::StoreRepeat(Recording& frames, std::size_t index, std::size_t source) {
  if (!spooling_) {
    KeepOnHeap(frames, index, {{}, source});
    return;
  }
  waiting_.emplace(index, WaitingPicture{{}, source});
  WriteWaitingFrames(frames);
}

void FrameSpooler::KeepOnHeap(Recording& frames, std::size_t index, WaitingPicture picture) {
  if (index >= frames.Count()) return;
  if (picture.repeatOf) {
    const std::size_t source = *picture.repeatOf;
    if (source < frames.Count() && !frames[source].Im.empty()) {
      frames.SetCapturedPicture(index, frames[source].Im);
    } else {
      heapRepeats_.emplace_back(index, source);
    }
    return;
  }
  frames.SetCapturedPicture(index, PictureBytes(std::move(picture.png)));
  // Repeats of this picture share it now (a repeat never comes before its source).
  std::erase_if(heapRepeats_, [&](const std::pair<std::size_t, std::size_t>& repeat) {
    if (repeat.second != index) return false;
    if (repeat.first < frames.Count()) frames.SetCapturedPicture(repeat.first, frames[index].Im);
    return true;
  });
}

void FrameSpooler::WriteWaitingFrames(Recording& frames) {
  for (auto next = waiting_.find(writer_.FrameCount()); next != waiting_.end();
       next = waiting_.find(writer_.FrameCount())) {
    const std::size_t index = next->first;
    WaitingPicture picture = std::move(next->second);
    waiting_.erase(next);
    // A frame that left the recording meanwhile (an edit during a hotkey capture) is spooled
    // with its picture alone, so that the frames after it can follow.
    const bool inRecording = index < frames.Count();
    const TScreenshot& frame = inRecording ? frames[index] : TScreenshot();
    try {
      const PictureBytes spooled = picture.repeatOf ? writer_.AppendRepeatedFrame(frame)
                                                    : writer_.AppendFrame(frame, picture.png);
      if (inRecording && !spooled.empty()) frames.SetCapturedPicture(index, spooled);
      if (checkSpace_) checkSpace_();
    } catch (...) {
      // The frame keeps its picture; if it did not reach the spool it stays on the heap, as do
      // the pictures still waiting.
      if (inRecording && frames[index].Im.empty()) KeepOnHeap(frames, index, std::move(picture));
      spooling_ = false;
      for (auto& [later, waiting] : std::exchange(waiting_, {})) {
        KeepOnHeap(frames, later, std::move(waiting));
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
