#pragma once

#include <cstddef>
#include <functional>

#include "editor/recording_spool.hpp"
#include "model/recording.hpp"

namespace tesselink {

// What the window does when the recording is emptied; every member may be left empty.
struct ResetHooks {
  // Hides the edit panel and clears the frame and cursor views; the view shows no frame.
  std::function<void()> clearEditorViews;
  // Disposes of the thumbnail of the frame at this index, before the frame leaves the list.
  std::function<void(std::size_t)> disposeThumbnail;
  // Disables the "Edit" and "Generate" page buttons and the save-project button.
  std::function<void()> disableRecordingCommands;
  // The spool behind the recording, which goes with its frames.
  RecordingSpool* spool = nullptr;
};

// Empties the recording, which then counts as unchanged, with the window's part around it: the
// views are cleared and each thumbnail disposed of before the frames go, the commands that need
// a recording are disabled after. The spool behind the recording is removed.
void ResetRecording(Recording& recording, const ResetHooks& hooks);

}  // namespace tesselink
