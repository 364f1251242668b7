/*
 * Records an edit as the smallest run of frames that differs between two snapshots, and replays
 * that run forwards or backwards. Between trims the matching head, then the matching tail.
 * RecordEdit snapshots the recording around an edit and passes on the difference.
 */
#include "editor/recording_history.hpp"

#include <algorithm>

namespace tesselink {
namespace {

// The same record: equal fields and the very same pictures. Pictures are never changed in
// place, so sharing them means holding the same bytes; nothing is read byte by byte.
bool SameRecord(const TScreenshot& a, const TScreenshot& b) {
  // Pictures compare by buffer identity, so two separately made pictures with equal bytes count as
  // different and only widen the change.
  const bool samePicture = a.Im.SharesBufferWith(b.Im) || (a.Im.empty() && b.Im.empty());
  const bool sameCursorPicture =
      a.CurPic.SharesPictureWith(b.CurPic) || (!a.CurPic.has_value() && !b.CurPic.has_value());
  return samePicture && sameCursorPicture && a.CurX == b.CurX && a.CurY == b.CurY &&
         a.CurType == b.CurType && a.Dur == b.Dur && a.Down == b.Down && a.Title == b.Title;
}

}  // namespace

RecordingChange RecordingChange::Between(const RecordingSnapshot& before,
                                         const RecordingSnapshot& after) {
  const std::vector<TScreenshot>& b = before.Frames();
  const std::vector<TScreenshot>& a = after.Frames();
  const std::size_t shorter = std::min(a.size(), b.size());
  std::size_t head = 0;
  while (head < shorter && SameRecord(b[head], a[head])) ++head;
  std::size_t tail = 0;
  // The bound shorter - head keeps the tail from overlapping the head: before A B C and after A C
  // give head 1 and tail 1, so first is 1, before is {B} and after is {}.
  while (tail < shorter - head && SameRecord(b[b.size() - 1 - tail], a[a.size() - 1 - tail])) {
    ++tail;
  }
  RecordingChange change;
  change.first_ = head;
  change.before_.assign(b.begin() + static_cast<std::ptrdiff_t>(head),
                        b.end() - static_cast<std::ptrdiff_t>(tail));
  change.after_.assign(a.begin() + static_cast<std::ptrdiff_t>(head),
                       a.end() - static_cast<std::ptrdiff_t>(tail));
  return change;
}

void RecordingChange::Undo(Recording& recording) const {
  // Replaces the after_.size() frames at first_ with before_; Redo swaps the two roles.
  recording.RestoreFrames(first_, after_.size(), before_);
}

void RecordingChange::Redo(Recording& recording) const {
  recording.RestoreFrames(first_, before_.size(), after_);
}

void RecordEdit(Recording& recording, const std::function<void()>& edit,
                const std::function<void(RecordingChange)>& keep) {
  const RecordingSnapshot before = recording.Snapshot();
  try {
    edit();
  } catch (...) {
    // The change is kept before rethrowing, so a half-done edit can still be undone.
    if (keep) keep(RecordingChange::Between(before, recording.Snapshot()));
    throw;
  }
  if (keep) keep(RecordingChange::Between(before, recording.Snapshot()));
}

}  // namespace tesselink
