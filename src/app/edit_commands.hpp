#pragma once

#include <QPoint>
#include <QUndoCommand>

#include "editor/recording_history.hpp"

namespace tesselink {

class EditPage;

// One edit of the recording on the Edit page, for Ctrl+Z and Ctrl+Shift+Z. Pushed after the
// edit is done, so its first redo does nothing; later ones put the edited frames back. Either
// way the page then rebuilds its strip and shows the frame that was selected at that moment.
class RecordingEditCommand : public QUndoCommand {
 public:
  RecordingEditCommand(EditPage& page, RecordingChange change, int selectedBefore,
                       int selectedAfter, const QString& text);
  void undo() override;
  void redo() override;

 private:
  EditPage& page_;
  RecordingChange change_;
  int selectedBefore_;
  int selectedAfter_;
  bool done_ = true;  // the edit has just been made
};

// A drag of the cursor image of one frame: only the image and the position fields move, the
// frame itself does not (until "Apply settings").
class CursorDragCommand : public QUndoCommand {
 public:
  CursorDragCommand(EditPage& page, int frame, QPoint from, QPoint to);
  void undo() override;
  void redo() override;

 private:
  EditPage& page_;
  int frame_;
  QPoint from_;
  QPoint to_;
  bool done_ = true;
};

}  // namespace tesselink
