#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "model/recording.hpp"
#include "spool/spool_writer.hpp"

namespace tesselink {

// Puts the frames of a capture into its spool as their pictures are encoded. Pictures are
// encoded on several threads and finish in any order, but the journal holds frames in the
// order they were taken, so a picture waits (on the heap) for those of the frames before it.
// Each frame written gets its picture back mapped from the spool: the heap copy goes, and a
// long capture takes disk, not memory.
//
// After each frame the free space of the spool's disk is checked. When the spool cannot go on
// (the disk is nearly full, a write failed) the failure is raised once, and the pictures of
// the later frames stay on the heap: nothing taken is lost, and the capture is expected to
// stop.
class FrameSpooler {
 public:
  // Checks the free space after each frame; raises LowDiskSpace when it is short.
  using SpaceCheck = std::function<void()>;

  // The writer must outlive the spooler.
  FrameSpooler(SpoolWriter& writer, SpaceCheck checkSpace);
  FrameSpooler(const FrameSpooler&) = delete;
  FrameSpooler& operator=(const FrameSpooler&) = delete;

  // Frame `index` of `frames` has its PNG bytes, empty when its picture could not be made (the
  // frame is spooled without one). Every index comes once.
  void Store(Recording& frames, std::size_t index, std::vector<std::uint8_t> png);
  // Frame `index` shows the picture of frame `source`, the last one before it stored with a
  // picture of its own (the frames between repeat it too): the spool names those bytes again
  // instead of storing them twice. Every index comes once, through Store or here.
  void StoreRepeat(Recording& frames, std::size_t index, std::size_t source);
  // Frame `index`, whose duration the recording now holds, changed it after it was taken.
  void DurationChanged(const Recording& frames, std::size_t index);

  // Whether frames still go to the spool.
  bool Spooling() const { return spooling_; }

 private:
  // A frame's picture waiting for the frames before it: its PNG bytes, or the frame whose
  // picture it repeats.
  struct WaitingPicture {
    std::vector<std::uint8_t> png;
    std::optional<std::size_t> repeatOf;
  };

  void WriteWaitingFrames(Recording& frames);
  // Once the spool has stopped, pictures go into the frames on the heap; a repeat whose source
  // has no picture yet waits for it.
  void KeepOnHeap(Recording& frames, std::size_t index, WaitingPicture picture);

  SpoolWriter& writer_;
  SpaceCheck checkSpace_;
  std::map<std::size_t, WaitingPicture> waiting_;
  // Repeats on the heap whose source picture is still being encoded: frame, source.
  std::vector<std::pair<std::size_t, std::size_t>> heapRepeats_;
  bool spooling_ = true;
};

}  // namespace tesselink
