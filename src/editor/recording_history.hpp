#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "model/recording.hpp"

namespace tesselink {

// One edit of the recording, kept so that it can be undone and redone: the run of frames that
// the edit replaced and the run it put in their place. Only that run is kept (the frames share
// their pictures with the recording), so a long history of edits costs little memory.
class RecordingChange {
 public:
  // The change that turns the frames of `before` into those of `after`. Frames are compared
  // as records: the same picture bytes (the very buffer) and cursor picture and equal fields.
  static RecordingChange Between(const RecordingSnapshot& before, const RecordingSnapshot& after);

  // Nothing changed.
  bool Empty() const { return before_.empty() && after_.empty(); }
  // The first frame that changed, and how many frames there are before and after the edit
  // from there on.
  std::size_t First() const { return first_; }
  std::size_t FramesBefore() const { return before_.size(); }
  std::size_t FramesAfter() const { return after_.size(); }

  // Puts back the frames as they were before the edit, byte for byte, or as the edit left
  // them. The recording must be in the other state; a recording too short for the change
  // raises std::out_of_range and is left as it is. Both mark the recording modified.
  void Undo(Recording& recording) const;
  void Redo(Recording& recording) const;

 private:
  std::size_t first_ = 0;
  std::vector<TScreenshot> before_;
  std::vector<TScreenshot> after_;
};

// Runs `edit` on the recording and gives the change it made to `keep`, also when the edit
// fails part way (an edit that stops on an error may already have changed frames); the
// failure then goes on to the caller. An edit that changes nothing gives an empty change.
void RecordEdit(Recording& recording, const std::function<void()>& edit,
                const std::function<void(RecordingChange)>& keep);

}  // namespace tesselink
