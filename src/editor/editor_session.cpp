/*
 * Runs the Edit page. It holds the recording by reference, the selected frame, the cursor image's
 * place and an EditHistory, and has an optional view (view_) show each change. Each edit starts
 * with BeginEdit, which drops the undone steps and reports whether editing is enabled. The edit
 * then runs through Record, which wraps it in RecordEdit and adds a history step only for a
 * non-empty change. Undo and Redo replay a step's change or cursor move and then reselect and
 * redraw through ShowAfterStep or PlaceCursor. Cursor moves change only cursorPlace_, never the
 * recording.
 */
#include "editor/editor_session.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "model/cursor_types.hpp"

namespace tesselink {

EditorSession::EditorSession(Recording& recording) : recording_(recording) {}

void EditorSession::Select(int index) {
  // Only negative indexes are checked here.
  if (index < 0) throw std::out_of_range("No frame " + std::to_string(index));
  const TScreenshot& frame = recording_[static_cast<std::size_t>(index)];
  // A frame without a cursor leaves the image where it was, and the fields as they were.
  const Point place = frame.CurType != kCursorNone ? Point{frame.CurX, frame.CurY} : cursorPlace_;
  // If ShowFrame throws, selected_ and cursorPlace_ stay as they were, because they are set only
  // afterwards.
  if (view_) view_->ShowFrame(index, place);
  selected_ = index;
  cursorPlace_ = place;
}

void EditorSession::SelectPrevious() {
  // Does nothing at frame 0 or with no frame selected (-1).
  if (selected_ > 0) Select(selected_ - 1);
}

void EditorSession::SelectNext() {
  // Does nothing at the last frame. With nothing selected (-1) in a non-empty recording, it
  // selects frame 0.
  if (selected_ + 1 < static_cast<int>(recording_.Count())) Select(selected_ + 1);
}

int EditorSession::TakeStripSelection(int selection) {
  if (recording_.Empty()) return -1;
  // Clamps the strip's selection into range without calling Select, so the view is not told: 7 in
  // a 5-frame recording becomes 4.
  selected_ = std::clamp(selection, 0, static_cast<int>(recording_.Count()) - 1);
  return selected_;
}

std::optional<BatchRange> EditorSession::BatchRangeForClick(int clicked, bool shift) const {
  // Only a shift-click with editing enabled gives a range, from the selected frame to the clicked
  // one.
  if (!shift || !editingEnabled_) return std::nullopt;
  return BatchRangeFor(selected_, clicked);
}

void EditorSession::Clear() {
  if (view_) view_->ShowEmptySession();
  selected_ = -1;
  history_.Clear();
}

void EditorSession::TypeCursorField(Axis axis, std::string_view text) {
  // With a picture edge of 0, the field's hot-spot value becomes the box corner as a frame stores
  // it. Empty or non-integer text changes nothing.
  const std::optional<int> edge = CursorImageEdgeForField(text, 0);
  if (!edge) return;
  (axis == Axis::kX ? cursorPlace_.x : cursorPlace_.y) = *edge;
  if (view_) view_->ShowCursorPlace(cursorPlace_, false);
}

bool EditorSession::MoveCursorImage(Point place) {
  // Every drag drops the undone steps. A drag that ends where it started, or one made with no
  // frame selected, adds no step.
  history_.ForgetUndone();
  const Point from = cursorPlace_;
  cursorPlace_ = place;
  if (view_) view_->ShowCursorPlace(place, true);
  if (place == from || selected_ < 0) return false;
  // The step carries an empty recording change and the same selection before and after; Undo and
  // Redo only move the image.
  history_.Add({"Move cursor", {}, selected_, selected_, CursorMove{selected_, from, place}});
  return true;
}

bool EditorSession::BeginEdit() {
  history_.ForgetUndone();
  return editingEnabled_;
}

bool EditorSession::Record(const std::string& text, const std::function<int()>& edit) {
  const int before = selected_;
  int after = before;
  bool added = false;
  // The edit runs inside RecordEdit, which hands back the change; its return value becomes the
  // selection after the step. An empty change adds no step.
  RecordEdit(
      recording_, [&] { after = edit(); },
      [&](RecordingChange change) {
        if (change.Empty()) return;
        history_.Add({text, std::move(change), before, after, std::nullopt});
        added = true;
      });
  return added;
}

bool EditorSession::ApplySettings(const PanelFields& fields) {
  // Needs editing enabled and a selected index that names a frame.
  if (!BeginEdit() || !NamesFrame(recording_, selected_)) return false;
  const auto index = static_cast<std::size_t>(selected_);
  // cursorPlace_ already holds the box corner in stored coordinates, so it goes into the settings
  // unchanged.
  const FrameSettings settings = SettingsFromPanel(cursorPlace_, fields, recording_[index]);
  return Record("Apply settings", [&] {
    recording_.ApplyFrameSettings(index, settings);
    return selected_;
  });
}

bool EditorSession::DeleteFrame() {
  if (!BeginEdit()) return false;
  const int deleted = selected_;
  const bool named = NamesFrame(recording_, deleted);
  int selection = deleted;
  const bool added = Record("Delete frame", [&] {
    selection = DeleteSelectedFrame(recording_, deleted);
    return selection;
  });
  // Removes the thumbnail only when the index named a frame before the deletion, whether or not a
  // step was added.
  if (named && view_) view_->RemoveThumbnail(static_cast<std::size_t>(deleted));
  selected_ = selection;
  // A negative selection from DeleteSelectedFrame means no frame is left, and the view shows none.
  if (selection >= 0) {
    Select(selection);
  } else if (view_) {
    view_->ShowNoFrame();
  }
  return added;
}

bool EditorSession::DuplicateFrame() {
  if (!BeginEdit()) return false;
  const int selection = selected_;
  bool duplicated = false;
  const bool added = Record("Duplicate frame", [&] {
    duplicated = DuplicateSelectedFrame(recording_, selection);
    return duplicated ? selection + 1 : selection;
  });
  // When no copy was made, the selection and the strip stay as they were.
  if (!duplicated) return added;
  // The frame on view moved one place up; the strip is rebuilt a moment later with the copy.
  selected_ = selection + 1;
  stripSelection_ = selection;
  if (view_) view_->RequestStrip();
  return added;
}

bool EditorSession::DeleteEveryDuplicateFrame(
    const std::function<void(const std::string&)>& setTitle, const std::string& title) {
  if (!BeginEdit()) return false;
  bool added = false;
  std::exception_ptr failure;
  // A failure of the edit is held so that the view can still be refreshed. A failure while
  // refreshing is rethrown only when the edit itself succeeded, so the edit's error wins.
  try {
    added = Record("Delete every duplicate frame", [&] {
      tesselink::DeleteEveryDuplicateFrame(recording_, setTitle, title);
      // Afterwards frame 0 is selected, or -1 when every frame is gone.
      return recording_.Empty() ? -1 : 0;
    });
  } catch (...) {
    failure = std::current_exception();
  }
  // Whatever happened, the strip and the view follow what is left, frame 0 shown.
  try {
    ShowAfterStep(recording_.Empty() ? -1 : 0);
  } catch (...) {
    if (!failure) throw;
  }
  if (failure) std::rethrow_exception(failure);
  return added;
}

bool EditorSession::ReplacePicture(std::size_t frame, PictureBytes picture) {
  // A frame index past the end returns false without editing.
  if (!BeginEdit() || frame >= recording_.Count()) return false;
  const bool added = Record("Edit picture", [&] {
    recording_.ReplacePicture(frame, std::move(picture));
    return selected_;
  });
  // The view is told about the new picture even when no step was added.
  if (view_) view_->ShowNewPicture(frame);
  return added;
}

bool EditorSession::EditFrames(const std::string& what,
                               const std::function<bool(Recording&)>& edit) {
  if (!BeginEdit()) return false;
  // The edit's bool result is not used; whether a step is added depends only on the recorded
  // change.
  return Record(what, [&] {
    edit(recording_);
    return selected_;
  });
}

void EditorSession::Undo() {
  if (!history_.CanUndo()) return;
  const EditStep& step = history_.Undo();
  // A cursor move only puts the image back. The recording is untouched and the strip is not
  // rebuilt.
  if (step.cursorMove) {
    PlaceCursor(step.cursorMove->frame, step.cursorMove->from);
    return;
  }
  // The change is undone first; the strip is then rebuilt and selectedBefore is clamped into the
  // frames that remain.
  step.change.Undo(recording_);
  ShowAfterStep(step.selectedBefore);
}

void EditorSession::Redo() {
  if (!history_.CanRedo()) return;
  const EditStep& step = history_.Redo();
  if (step.cursorMove) {
    PlaceCursor(step.cursorMove->frame, step.cursorMove->to);
    return;
  }
  // As in Undo, but the change is redone and selectedAfter is shown.
  step.change.Redo(recording_);
  ShowAfterStep(step.selectedAfter);
}

void EditorSession::ShowAfterStep(int selection) {
  if (view_) view_->RebuildStrip();
  if (recording_.Empty()) {
    selected_ = -1;
    if (view_) view_->ShowNoFrame();
    return;
  }
  // Clamping means a step that selected -1 shows frame 0 when frames remain, and a selection of 9
  // in 4 frames becomes 3.
  Select(std::clamp(selection, 0, static_cast<int>(recording_.Count()) - 1));
}

void EditorSession::PlaceCursor(int frame, Point place) {
  if (frame != selected_) {
    // A move recorded for an index that no longer names a frame is skipped, and the cursor's place
    // stays unchanged.
    if (!NamesFrame(recording_, frame)) return;
    Select(frame);
  }
  cursorPlace_ = place;
  if (view_) view_->ShowCursorPlace(place, true);
}

}  // namespace tesselink
