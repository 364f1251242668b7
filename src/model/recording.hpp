#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screenshot.hpp"

namespace tesselink {

// What "Apply settings" of the editor stores into one frame.
struct FrameSettings {
  std::int32_t CurX = 0;
  std::int32_t CurY = 0;
  std::string CurType;
  bool Down = false;
  // Nothing leaves the frame's duration as it is (an empty or non-numeric duration field).
  std::optional<std::int32_t> Dur;
  std::string Title;
};

// The frames of a recording at one moment, never changed afterwards. Taking one copies no
// picture (pictures are shared), so a long job that runs while the user goes on editing
// (an export, a generation, an undo step) works on its own snapshot. Cheap to copy; safe to
// read from another thread.
class RecordingSnapshot {
 public:
  RecordingSnapshot();

  std::size_t Count() const { return frames_->size(); }
  bool Empty() const { return frames_->empty(); }
  // Raises std::out_of_range for an index beyond the last frame.
  const TScreenshot& operator[](std::size_t index) const { return frames_->at(index); }
  const std::vector<TScreenshot>& Frames() const { return *frames_; }

 private:
  friend class Recording;
  explicit RecordingSnapshot(std::vector<TScreenshot> frames);

  std::shared_ptr<const std::vector<TScreenshot>> frames_;
};

// The ordered list of captured frames, index 0 first; it may be empty. Frames change only
// through the methods below, each of which says what it does to Modified ("the recording has
// changes that are not in a project file"). Every method that takes a frame index raises
// std::out_of_range, and changes nothing, when the index names no frame; ranges run from
// `first` to `last`, both included, and need first <= last.
class Recording {
 public:
  std::size_t Count() const { return frames_.size(); }
  bool Empty() const { return frames_.empty(); }
  const TScreenshot& operator[](std::size_t index) const;
  const std::vector<TScreenshot>& Frames() const { return frames_; }
  // The frames as they are now, for work that must not see later changes.
  RecordingSnapshot Snapshot() const;

  bool Modified() const { return modified_; }
  // Capture sets it when a session ends; import and export clear it.
  void SetModified(bool modified) { modified_ = modified; }

  // --- Capture
  // Appends a frame at the end. Modified: unchanged (a capture sets it when it ends).
  void Append(TScreenshot frame);
  // Sets how long a frame stays on screen (capture: the previous frame's measured time).
  // Modified: unchanged.
  void SetFrameDuration(std::size_t index, std::int32_t milliseconds);

  // --- Import and undo
  // Replaces every frame by those of a recording just read from a project. Modified: false.
  void TakeFramesOf(Recording&& loaded);
  // Puts back the frames of an earlier snapshot (undo). Modified: set.
  void RestoreFrames(const RecordingSnapshot& snapshot);
  // Puts back part of another state (undo and redo of one edit): the `count` frames from
  // `first` on are replaced by copies of `frames`, which may be more or fewer. Raises
  // std::out_of_range, and changes nothing, when the frames to replace are not all there.
  // Modified: set.
  void RestoreFrames(std::size_t first, std::size_t count, std::span<const TScreenshot> frames);

  // --- Frame editor
  // "Apply settings": stores the cursor, the click, the duration (when given) and the title
  // into the frame. Modified: set.
  void ApplyFrameSettings(std::size_t index, const FrameSettings& settings);
  // "Delete frame": the later frames move one place down. Modified: set.
  void DeleteFrame(std::size_t index);
  // "Duplicate frame": inserts an equal copy after the frame; the copy shares the picture
  // bytes and the cursor picture, which never change. Modified: unchanged.
  void DuplicateFrame(std::size_t index);
  // "Delete every duplicate frame": from the last frame down to frame 1, deletes each frame
  // whose picture bytes, CurType, Down, CurX and CurY equal those of the frame before it (its
  // duration and title are lost). `beforeDeleting` is called with the frame's index just
  // before it goes; an exception from it stops the loop, and frames deleted so far stay
  // deleted. Returns how many were deleted. Modified: unchanged.
  std::size_t DeleteDuplicateFrames(
      const std::function<void(std::size_t index)>& beforeDeleting = {});
  // "Edit picture with...": the frame gets a new picture. Modified: unchanged.
  void ReplacePicture(std::size_t index, PictureBytes png);

  // --- Batch tiles editor, on the frames first..last. Modified: unchanged.
  void SetCursorPositions(std::size_t first, std::size_t last, std::int32_t curX,
                          std::int32_t curY);
  void SetCursorTypes(std::size_t first, std::size_t last, std::string_view curType);
  // Not visible makes the type "None" (visible leaves it); Down becomes `clicked`.
  void SetVisibleAndClicked(std::size_t first, std::size_t last, bool visible, bool clicked);
  void SetDurations(std::size_t first, std::size_t last, std::int32_t milliseconds);

  // --- Export
  // The frames whose "Undef" cursor an export had to store as "Arrow" become "Arrow", without
  // a cursor picture, as the project file holds them. Modified: unchanged.
  void StoreCursorsAsArrow(std::span<const std::size_t> frames);

  // Empties the recording. Modified: false.
  void ResetRecording();

 private:
  TScreenshot& At(std::size_t index);
  void CheckRange(std::size_t first, std::size_t last) const;

  std::vector<TScreenshot> frames_;
  bool modified_ = false;
};

}  // namespace tesselink
