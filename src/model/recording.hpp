#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "model/screenshot.hpp"

namespace tesselink {

// What the window does when the recording is emptied; every member may be left empty.
struct ResetHooks {
  // Hides the edit panel and clears the frame and cursor views; the view shows no frame.
  std::function<void()> clearEditorViews;
  // Disposes of the thumbnail of the frame at this index, before the frame leaves the list.
  std::function<void(std::size_t)> disposeThumbnail;
  // Disables the "Edit" and "Generate" page buttons and the save-project button.
  std::function<void()> disableRecordingCommands;
};

// The ordered list of captured frames. Index 0 is the first frame shown; the list may be empty.
class Recording {
 public:
  std::size_t Count() const { return frames_.size(); }
  bool Empty() const { return frames_.empty(); }

  TScreenshot& operator[](std::size_t index) { return frames_.at(index); }
  const TScreenshot& operator[](std::size_t index) const { return frames_.at(index); }

  std::vector<TScreenshot>& Frames() { return frames_; }
  const std::vector<TScreenshot>& Frames() const { return frames_; }

  // Appends a new frame whose fields start empty, zero or false, except Dur = 360.
  TScreenshot& Append();
  void Append(TScreenshot frame);
  // Inserts a deep copy of the frame at `index` right after it.
  void InsertCopyAfter(std::size_t index);
  void Delete(std::size_t index);

  // Whether the recording has changes that are not in a project file.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Empties the recording and puts the editor into its empty state; Modified becomes false.
  void ResetRecording(const ResetHooks& hooks = {});

 private:
  std::vector<TScreenshot> frames_;
  bool modified_ = false;
};

}  // namespace tesselink
