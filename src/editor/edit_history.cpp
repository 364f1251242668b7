/*
 * Keeps a linear undo list. steps_ holds every step done, and position_ counts how many are in
 * effect. Undo and Redo only move the position. Steps are dropped only when Add or ForgetUndone
 * cuts off the undone tail.
 */
#include "editor/edit_history.hpp"

#include <stdexcept>

namespace tesselink {

void EditHistory::Add(EditStep step) {
  ForgetUndone();
  steps_.push_back(std::move(step));
  position_ = steps_.size();
}

void EditHistory::ForgetUndone() {
  // With 5 steps and position 3, steps 0–2 stay and the two undone steps are dropped.
  steps_.resize(position_);
}

void EditHistory::Clear() {
  steps_.clear();
  position_ = 0;
}

const EditStep& EditHistory::Undo() {
  if (!CanUndo()) throw std::logic_error("There is no edit to undo.");
  // At position 3, Undo returns step 2 and leaves the position at 2; Redo then returns step 2
  // again and moves back to 3.
  return steps_[--position_];
}

const EditStep& EditHistory::Redo() {
  if (!CanRedo()) throw std::logic_error("There is no edit to redo.");
  return steps_[position_++];
}

}  // namespace tesselink
