/*
 * Bridges Qt's undo stack and the editor session's history. The first redo runs the held edit
 * through `report`. Each later redo or undo asks the session to replay or take back its own step,
 * so the session's history holds the actual state.
 */
#include "app/edit_commands.hpp"

#include <utility>

namespace tesselink {

SessionEditCommand::SessionEditCommand(EditorSession& session, const QString& text,
                                       std::function<void()> edit, Report report)
    : QUndoCommand(text), session_(session), edit_(std::move(edit)), report_(std::move(report)) {}

void SessionEditCommand::redo() {
  if (!edit_) {
    report_([this] { session_.Redo(); });
    return;
  }
  // The edit is emptied before it runs, so it runs only once, even when it raises into `report`.
  const std::function<void()> edit = std::exchange(edit_, {});
  const std::size_t stepsBefore = session_.History().Position();
  report_(edit);
  // The session keeps a step only for an edit that changed something.
  if (session_.History().Position() == stepsBefore) setObsolete(true);
}

void SessionEditCommand::undo() {
  report_([this] { session_.Undo(); });
}

void PushEdit(QUndoStack& stack, EditorSession& session, const QString& text,
              std::function<void()> edit, SessionEditCommand::Report report) {
  stack.push(new SessionEditCommand(session, text, std::move(edit), std::move(report)));
}

}  // namespace tesselink
