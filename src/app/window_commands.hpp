#pragma once

#include <cstdint>

#include "editor/recording_reset.hpp"
#include "editor/window_pages.hpp"

namespace tesselink {

// What the pages and their bridges ask of the main window.
class WindowCommands {
 public:
  virtual ~WindowCommands() = default;
  // Asks to save unsaved changes; true when the caller may go on (false on Cancel).
  virtual bool MaybeSaveProject() = 0;
  // Empties the recording and puts the window into its empty state.
  virtual void ResetRecording() = 0;
  // The window's part of emptying the recording: the Edit page's views, the buttons.
  virtual ResetHooks RecordingResetHooks() = 0;
  // Enables the "Edit" and "Generate" page buttons and the save-project button.
  virtual void EnableRecordingCommands() = 0;
  // Shows a page exactly as its page button does.
  virtual void ShowPage(WindowPage page) = 0;
  // The page on view.
  virtual WindowPage ShownPage() const = 0;
  // Builds a thumbnail strip that showing the Edit page requested at once, rather than after
  // the page's usual delay: a window coming back from a capture shows its frames when it
  // appears, not an empty page that fills in a moment later.
  virtual void BuildRequestedStripNow() = 0;
  // The progress panel that stands in for the top bar while a project file is compressed or
  // decompressed, and the top bar back.
  virtual void ShowProjectProgress(std::uint64_t position, std::uint64_t maximum) = 0;
  virtual void HideProjectProgress() = 0;
};

}  // namespace tesselink
