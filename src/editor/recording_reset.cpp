/*
 * Empties a recording in the order its header promises: views are cleared and each thumbnail is
 * disposed of by index while the frames still exist, and only then are the frames, spool and
 * commands dealt with.
 */
#include "editor/recording_reset.hpp"

namespace tesselink {

void ResetRecording(Recording& recording, const ResetHooks& hooks) {
  if (hooks.clearEditorViews) hooks.clearEditorViews();
  if (hooks.disposeThumbnail) {
    for (std::size_t i = 0; i < recording.Count(); ++i) hooks.disposeThumbnail(i);
  }
  recording.ResetRecording();
  if (hooks.spool) hooks.spool->Remove();
  if (hooks.disableRecordingCommands) hooks.disableRecordingCommands();
}

}  // namespace tesselink
