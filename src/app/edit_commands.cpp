#include "app/edit_history.hpp"

#include "app/edit_page.hpp"

namespace tesselink {

RecordingEditCommand::RecordingEditCommand(EditPage& page, RecordingChange change,
                                           int selectedBefore, int selectedAfter,
                                           const QString& text)
    : QUndoCommand(text),
      page_(page),
      change_(std::move(change)),
      selectedBefore_(selectedBefore),
      selectedAfter_(selectedAfter) {}

void RecordingEditCommand::undo() {
  page_.Handle([this] {
    change_.Undo(page_.Frames());
    page_.ShowAfterHistoryStep(selectedBefore_);
  });
}

void RecordingEditCommand::redo() {
  if (done_) {
    done_ = false;
    return;
  }
  page_.Handle([this] {
    change_.Redo(page_.Frames());
    page_.ShowAfterHistoryStep(selectedAfter_);
  });
}

CursorDragCommand::CursorDragCommand(EditPage& page, int frame, QPoint from, QPoint to)
    : QUndoCommand(QStringLiteral("Move cursor")),
      page_(page),
      frame_(frame),
      from_(from),
      to_(to) {}

void CursorDragCommand::undo() {
  page_.Handle([this] { page_.PlaceCursorImage(frame_, from_); });
}

void CursorDragCommand::redo() {
  if (done_) {
    done_ = false;
    return;
  }
  page_.Handle([this] { page_.PlaceCursorImage(frame_, to_); });
}

}  // namespace tesselink
