#pragma once

#include "editor/window_pages.hpp"

namespace tesselink {

// What the pages ask of the main window.
class WindowCommands {
 public:
  virtual ~WindowCommands() = default;
  // Asks to save unsaved changes; true when the caller may go on (false on Cancel).
  virtual bool MaybeSaveProject() = 0;
  // Empties the recording and puts the window into its empty state.
  virtual void ResetRecording() = 0;
  // Enables the "Edit" and "Generate" page buttons and the save-project button.
  virtual void EnableRecordingCommands() = 0;
  // Shows a page exactly as its page button does.
  virtual void ShowPage(WindowPage page) = 0;
};

}  // namespace tesselink
