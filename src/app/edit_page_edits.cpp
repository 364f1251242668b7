// The Edit page's edits: the cursor position fields and the dragged cursor image, "Apply
// settings", "Delete frame", the frame picture's context menu, undo and redo. Each handler reads
// the controls and hands the edit to the session through a command of the undo stack.
#include <QApplication>
#include <QMouseEvent>

#include "app/edit_commands.hpp"
#include "app/edit_page.hpp"
#include "app/failure_report.hpp"
#include "app/picture_conversion.hpp"
#include "editor/cursor_position.hpp"
#include "editor/external_editor.hpp"

namespace tesselink {
namespace {

std::string Text(const QLineEdit* field) {
  return field->text().toStdString();
}

// While the external picture editor runs, the window keeps painting but takes no input and
// cannot be closed: the frame it waits for must still be there when the program ends.
class WindowAsleep : public QObject {
 public:
  // Disabling the window stops its input, and the window's own events pass through the filter
  // below, which refuses Close for as long as this object lives.
  explicit WindowAsleep(QWidget* window) : window_(window) {
    window_->setEnabled(false);
    window_->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // Undoes the constructor's steps in reverse order, so the one override cursor set is the one
  // restored and the window is usable again.
  ~WindowAsleep() override {
    QApplication::restoreOverrideCursor();
    window_->removeEventFilter(this);
    window_->setEnabled(true);
  }
  // A copy would restore the cursor and enable the window a second time when it is destroyed.
  WindowAsleep(const WindowAsleep&) = delete;
  WindowAsleep& operator=(const WindowAsleep&) = delete;

  // Paints and handles everything but the user's input.
  static void KeepPainted() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

 protected:
  // A Close event is ignored and consumed, so the window stays open; every other event goes on as
  // usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

// A failure is shown with the program's caption and goes no further, so the toolkit's signal
// handlers never see an exception.
void EditPage::Handle(const std::function<void()>& handler) {
  ReportFailures(dialogs_, state_.Caption, handler);
}

// The last argument lets the command's later runs, on undo and redo, report their failures the
// same way as any handler.
void EditPage::Push(const QString& text, std::function<void()> edit) {
  PushEdit(*UndoStack, session_, text, std::move(edit),
           [this](const std::function<void()>& work) { Handle(work); });
}

bool EditPage::PushFrameEdit(const QString& text, std::function<void()> edit) {
  // While a generation runs the recording stays as it is; the history too.
  if (!session_.EditingEnabled()) return false;
  // True tells callers that the edit was pushed, and they then move the focus away from the
  // fields.
  Push(text, std::move(edit));
  return true;
}

void EditPage::EdXChange() {
  // Each text change reaches the session at once and outside the undo stack; the undoable step
  // comes from "Apply settings" or ApplyPendingFields.
  session_.TypeCursorField(Axis::kX, Text(EdX));
}

void EditPage::EdYChange() {
  session_.TypeCursorField(Axis::kY, Text(EdY));
}

// Press starts a drag, each move repositions the image, and release pushes one "Move cursor" edit,
// so a whole drag is undone in one step. Mouse events are consumed and all others go on.
bool EditPage::CursorImageEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      dragging_ = true;
      return true;
    case QEvent::MouseMove:
      if (dragging_) {
        const QPoint pointer = static_cast<QMouseEvent*>(event)->position().toPoint();
        const Point moved =
            DraggedCursorImage({ImCursor->x(), ImCursor->y()}, {pointer.x(), pointer.y()});
        ImCursor->move(moved.x, moved.y);
      }
      return true;
    case QEvent::MouseButtonRelease: {
      // A release without a press on the image pushes nothing.
      if (!dragging_) return true;
      dragging_ = false;
      // The image's view position is converted back through the view scale into picture pixels, so
      // the stored place does not depend on the zoom.
      const Point place = PicturePlace(ImCursor->pos());
      Push(QStringLiteral("Move cursor"), [this, place] { session_.MoveCursorImage(place); });
      return true;
    }
    default:
      return false;
  }
}

PanelFields EditPage::ReadPanelFields() const {
  PanelFields fields;
  fields.visible = CheckBox4->isChecked();
  // An index of -1, where no type is chosen, gives an empty type instead of reading the combo
  // box's text.
  fields.selectedType = ComboBox5->currentIndex() < 0 ? "" : ComboBox5->currentText().toStdString();
  fields.clicked = CheckBox3->isChecked();
  fields.duration = Text(EdDuration);
  fields.title = Text(EdLinkTitle);
  return fields;
}

void EditPage::ApplyPendingFields() {
  // Only fields that differ from the shown frame add a history step, so moving between frames
  // without typing leaves the undo stack as it is.
  if (session_.FieldsChangeShownFrame(ReadPanelFields())) BtnApplyClick();
}

void EditPage::BtnApplyClick() {
  const PanelFields fields = ReadPanelFields();
  if (PushFrameEdit(QStringLiteral("Apply settings"),
                    [this, fields] { session_.ApplySettings(fields); })) {
    Im1Click();
  }
}

void EditPage::BtnDeleteClick() {
  if (PushFrameEdit(QStringLiteral("Delete frame"), [this] { session_.DeleteFrame(); })) {
    Im1Click();
  }
}

void EditPage::MenuItem1Click() {
  PushFrameEdit(QStringLiteral("Duplicate frame"), [this] { session_.DuplicateFrame(); });
}

void EditPage::MenuItem2Click() {
  QWidget* form = window();
  const std::string title = form->windowTitle().toStdString();
  const auto setTitle = [form](const std::string& text) {
    form->setWindowTitle(QString::fromStdString(text));
  };
  // The session gets the window's title as it is now and a way to set it.
  if (PushFrameEdit(QStringLiteral("Delete every duplicate frame"), [this, setTitle, title] {
        session_.DeleteEveryDuplicateFrame(setTitle, title);
      })) {
    Im1Click();
  }
}

void EditPage::EditPictureWithClick() {
  if (!session_.CanEditShownFrame()) return;
  FileChoice choice;
  choice.title = "Edit frame with the following program...";
  choice.filter = "Picture editor program|*";
  choice.programsOnly = true;
  // Without remembered folders, the chooser starts in /usr/bin.
  choice.startFolder = state_.Folders ? state_.Folders->StartFolder(FileKind::kPictureEditor)
                                      : std::filesystem::path("/usr/bin");
  const std::optional<std::filesystem::path> program = dialogs_.ChooseFileToOpen(choice);
  // Only a chosen program is remembered; a cancelled choice returns on the next line.
  if (program && state_.Folders) state_.Folders->Remember(FileKind::kPictureEditor, *program);
  if (!program) return;

  // Taken before the editor runs, so the picture replaced is the one that was selected when the
  // editing started.
  const auto index = static_cast<std::size_t>(session_.SelectedFrame());
  const std::filesystem::path file = ExternalPictureFile(state_.WorkFolder, state_.AppTitle);
  PictureBytes edited;
  try {
    // Scoped inside try, so the window is enabled again before any message box below appears.
    const WindowAsleep asleep(window());
    edited = tesselink::EditPictureWith(*program, session_.Frames()[index].Im, file,
                                        &WindowAsleep::KeepPainted);
  } catch (const ExternalEditError& e) {
    // An unchanged picture gets an information notice, not an error; either way no edit is pushed.
    if (e.Unchanged()) {
      dialogs_.Tell(Notice{e.what(), state_.Caption, Severity::kInformation});
    } else {
      dialogs_.ShowError(state_.Caption, e.what());
    }
    return;
  }
  DecodeFramePixmap(edited);  // a picture the view cannot show changes nothing
  // If editing has been disabled meanwhile, the edited picture is dropped.
  PushFrameEdit(QStringLiteral("Edit picture"),
                [this, index, edited] { session_.ReplacePicture(index, edited); });
}

void EditPage::UndoClick() {
  // Like PushFrameEdit, undo and redo wait while editing is disabled, so the history does not
  // change during a generation.
  if (session_.EditingEnabled()) UndoStack->undo();
}

void EditPage::RedoClick() {
  if (session_.EditingEnabled()) UndoStack->redo();
}

}  // namespace tesselink
