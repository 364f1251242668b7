#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "editor/cursor_position.hpp"
#include "editor/recording_history.hpp"

namespace tesselink {

// The cursor image of one frame moved (dragged) without the frame changing: until "Apply
// settings" only the image and the position fields show the new place.
struct CursorMove {
  int frame = -1;
  Point from;
  Point to;
};

// One step of the Edit page's history: an edit of the recording, with the frame selected before
// and after it, or a move of the cursor image.
struct EditStep {
  // What the user did, as an undo list names it ("Apply settings", "Delete frame" ...).
  std::string text;
  RecordingChange change;
  int selectedBefore = -1;
  int selectedAfter = -1;
  std::optional<CursorMove> cursorMove;
};

// The steps done, in order, and how many of them are in effect: Undo goes one step back, Redo
// one step forward; a new step forgets the steps undone.
class EditHistory {
 public:
  void Add(EditStep step);
  // Forgets the steps undone, as a new edit does even when it changes nothing.
  void ForgetUndone();
  void Clear();

  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < steps_.size(); }
  // The step that Undo() would undo, and the one Redo() would redo; both need the step.
  const EditStep& StepToUndo() const { return steps_.at(position_ - 1); }
  const EditStep& StepToRedo() const { return steps_.at(position_); }
  // Moves back or forward by one step and returns that step. Raises std::logic_error when there
  // is none.
  const EditStep& Undo();
  const EditStep& Redo();

  // The steps in effect.
  std::size_t Position() const { return position_; }
  std::size_t Size() const { return steps_.size(); }

 private:
  std::vector<EditStep> steps_;
  std::size_t position_ = 0;
};

}  // namespace tesselink
