#include "model/recording.hpp"

#include <stdexcept>
#include <string>

namespace tesselink {
namespace {

void CheckIndex(std::size_t index, std::size_t count) {
  if (index >= count) {
    throw std::out_of_range("Frame index " + std::to_string(index) + " is out of range (" +
                            std::to_string(count) + " frames)");
  }
}

}  // namespace

TScreenshot& Recording::Append() {
  frames_.emplace_back();
  return frames_.back();
}

void Recording::Append(TScreenshot frame) {
  frames_.push_back(std::move(frame));
}

void Recording::InsertCopyAfter(std::size_t index) {
  CheckIndex(index, frames_.size());
  TScreenshot copy = frames_[index];
  frames_.insert(frames_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(copy));
}

void Recording::Delete(std::size_t index) {
  CheckIndex(index, frames_.size());
  frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Recording::ResetRecording(const ResetHooks& hooks) {
  if (hooks.clearEditorViews) hooks.clearEditorViews();
  if (hooks.disposeThumbnail) {
    for (std::size_t i = 0; i < frames_.size(); ++i) hooks.disposeThumbnail(i);
  }
  frames_.clear();
  frames_.shrink_to_fit();
  if (hooks.disableRecordingCommands) hooks.disableRecordingCommands();
  modified_ = false;
}

}  // namespace tesselink
