#pragma once

#include <QString>
#include <QUndoCommand>
#include <QUndoStack>
#include <functional>

#include "editor/editor_session.hpp"

namespace tesselink {

// One step of the Edit page's history, as Qt's undo framework holds it. Its work is done in
// redo(), on the editor session: the first redo runs the edit, which the session keeps as a
// step of its history; later ones redo that step, and undo() takes it back. An edit that changed
// nothing leaves no step, and the command is dropped (obsolete) as soon as it is pushed. A
// failure goes to `report`, never through the undo stack.
class SessionEditCommand : public QUndoCommand {
 public:
  // Runs a piece of work and reports what it raises.
  using Report = std::function<void(const std::function<void()>& work)>;

  SessionEditCommand(EditorSession& session, const QString& text, std::function<void()> edit,
                     Report report);
  void undo() override;
  void redo() override;

 private:
  EditorSession& session_;
  // Held until the first redo runs it.
  std::function<void()> edit_;
  Report report_;
};

// Pushes a new command onto `stack`, which owns it and runs its first redo at once.
void PushEdit(QUndoStack& stack, EditorSession& session, const QString& text,
              std::function<void()> edit, SessionEditCommand::Report report);

}  // namespace tesselink
