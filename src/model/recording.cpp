/*
 * Implements Recording's edits on its vector of frames and the immutable snapshots taken from it.
 * Index and range checks throw std::out_of_range before anything is changed, and each edit sets
 * modified_ or leaves it as the header states. A snapshot holds its own vector behind a shared
 * const pointer, so later edits never reach it; RestoreFrames copies its frames back in.
 */
#include "model/recording.hpp"

#include <stdexcept>

#include "model/cursor_types.hpp"

namespace tesselink {
namespace {

// With no frames every index fails.
void CheckIndex(std::size_t index, std::size_t count) {
  if (index >= count) {
    throw std::out_of_range("Frame index " + std::to_string(index) + " is out of range (" +
                            std::to_string(count) + " frames)");
  }
}

}  // namespace

// Even a default snapshot points to an empty vector, so Count, Empty and Frames never dereference
// null.
RecordingSnapshot::RecordingSnapshot()
    : frames_(std::make_shared<const std::vector<TScreenshot>>()) {}

RecordingSnapshot::RecordingSnapshot(std::vector<TScreenshot> frames)
    : frames_(std::make_shared<const std::vector<TScreenshot>>(std::move(frames))) {}

const TScreenshot& Recording::operator[](std::size_t index) const {
  CheckIndex(index, frames_.size());
  return frames_[index];
}

TScreenshot& Recording::At(std::size_t index) {
  CheckIndex(index, frames_.size());
  return frames_[index];
}

// Since first <= last is checked first, testing `last` also proves `first` names a frame.
void Recording::CheckRange(std::size_t first, std::size_t last) const {
  if (first > last) {
    throw std::out_of_range("Frame range " + std::to_string(first) + " to " + std::to_string(last) +
                            " is empty");
  }
  CheckIndex(last, frames_.size());
}

// Copies the frame records into the snapshot's vector.
RecordingSnapshot Recording::Snapshot() const {
  return RecordingSnapshot(frames_);
}

void Recording::Append(TScreenshot frame) {
  frames_.push_back(std::move(frame));
}

void Recording::SetFrameDuration(std::size_t index, std::int32_t milliseconds) {
  At(index).Dur = milliseconds;
}

void Recording::TakeFramesOf(Recording&& loaded) {
  frames_ = std::move(loaded.frames_);
  // Clearing leaves `loaded` empty whatever state the move left it in.
  loaded.frames_.clear();
  modified_ = false;
}

void Recording::RestoreFrames(const RecordingSnapshot& snapshot) {
  frames_ = snapshot.Frames();
  modified_ = true;
}

void Recording::RestoreFrames(std::size_t first, std::size_t count,
                              std::span<const TScreenshot> frames) {
  // Written as count > size - first so first + count cannot overflow; first equal to the frame
  // count with count 0 inserts at the end.
  if (first > frames_.size() || count > frames_.size() - first) {
    throw std::out_of_range("Frames " + std::to_string(first) + " to " +
                            std::to_string(first + count) + " (excluded) are out of range (" +
                            std::to_string(frames_.size()) + " frames)");
  }
  const auto begin = frames_.begin() + static_cast<std::ptrdiff_t>(first);
  // Copy before erasing: `frames` may be a view of this very recording.
  std::vector<TScreenshot> replacement(frames.begin(), frames.end());
  frames_.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
  frames_.insert(frames_.begin() + static_cast<std::ptrdiff_t>(first),
                 std::make_move_iterator(replacement.begin()),
                 std::make_move_iterator(replacement.end()));
  modified_ = true;
}

void Recording::ApplyFrameSettings(std::size_t index, const FrameSettings& settings) {
  // At runs before the flag is set, so a bad index leaves Modified unchanged.
  TScreenshot& frame = At(index);
  modified_ = true;
  frame.CurX = settings.CurX;
  frame.CurY = settings.CurY;
  frame.CurType = settings.CurType;
  frame.Down = settings.Down;
  if (settings.Dur) frame.Dur = *settings.Dur;
  frame.Title = settings.Title;
}

void Recording::DeleteFrame(std::size_t index) {
  // Checked before the flag is set, so a bad index changes nothing.
  CheckIndex(index, frames_.size());
  modified_ = true;
  frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Recording::DuplicateFrame(std::size_t index) {
  // The copy is made before inserting because the insert may reallocate and invalidate the
  // reference At returned.
  TScreenshot copy = At(index);
  frames_.insert(frames_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(copy));
}

std::size_t Recording::DeleteDuplicateFrames(
    const std::function<void(std::size_t index)>& beforeDeleting) {
  std::size_t deleted = 0;
  // Runs from the end, so erasing frame i never moves the frames still to be compared; in a run A
  // A A, frames 2 and then 1 go and frame 0 stays, and the callback gets each frame's index at
  // that moment.
  for (std::size_t i = frames_.size(); i-- > 1;) {
    const TScreenshot& frame = frames_[i];
    const TScreenshot& previous = frames_[i - 1];
    // Dur, Title and CurPic are not compared.
    const bool duplicate = frame.Im == previous.Im && frame.CurType == previous.CurType &&
                           frame.Down == previous.Down && frame.CurX == previous.CurX &&
                           frame.CurY == previous.CurY;
    if (!duplicate) continue;
    if (beforeDeleting) beforeDeleting(i);
    frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(i));
    ++deleted;
  }
  return deleted;
}

void Recording::ReplacePicture(std::size_t index, PictureBytes png) {
  At(index).Im = std::move(png);
}

void Recording::SetCursorPositions(std::size_t first, std::size_t last, std::int32_t curX,
                                   std::int32_t curY) {
  CheckRange(first, last);
  for (std::size_t i = first; i <= last; ++i) {
    frames_[i].CurX = curX;
    frames_[i].CurY = curY;
  }
}

void Recording::SetCursorTypes(std::size_t first, std::size_t last, std::string_view curType) {
  CheckRange(first, last);
  for (std::size_t i = first; i <= last; ++i) frames_[i].CurType = std::string(curType);
}

void Recording::SetVisibleAndClicked(std::size_t first, std::size_t last, bool visible,
                                     bool clicked) {
  CheckRange(first, last);
  for (std::size_t i = first; i <= last; ++i) {
    // A visible request leaves CurType as it was.
    if (!visible) frames_[i].CurType = std::string(kCursorNone);
    frames_[i].Down = clicked;
  }
}

void Recording::SetDurations(std::size_t first, std::size_t last, std::int32_t milliseconds) {
  CheckRange(first, last);
  for (std::size_t i = first; i <= last; ++i) frames_[i].Dur = milliseconds;
}

void Recording::StoreCursorsAsArrow(std::span<const std::size_t> frames) {
  // Every index is checked before any frame changes, so one bad index leaves all frames untouched.
  for (const std::size_t index : frames) CheckIndex(index, frames_.size());
  for (const std::size_t index : frames) {
    frames_[index].CurType = std::string(kCursorArrow);
    frames_[index].CurPic.reset();
  }
}

void Recording::ResetRecording() {
  frames_.clear();
  // Asks the vector to give back its memory; clear alone keeps the capacity.
  frames_.shrink_to_fit();
  modified_ = false;
}

}  // namespace tesselink
