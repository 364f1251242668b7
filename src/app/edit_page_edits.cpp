// The Edit page's edits: the cursor position fields and the dragged cursor image, "Apply
// settings", "Delete frame", the frame picture's context menu, and their undo and redo.
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>

#include "app/edit_history.hpp"
#include "app/edit_page.hpp"
#include "app/picture_conversion.hpp"
#include "editor/cursor_position.hpp"
#include "editor/external_editor.hpp"
#include "editor/frame_edits.hpp"

namespace tesselink {
namespace {

std::string Text(const QLineEdit* field) {
  return field->text().toStdString();
}

// While the external picture editor runs, the window keeps painting but takes no input and
// cannot be closed: the frame it waits for must still be there when the program ends.
class WindowAsleep : public QObject {
 public:
  explicit WindowAsleep(QWidget* window) : window_(window) {
    window_->setEnabled(false);
    window_->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WindowAsleep() override {
    QApplication::restoreOverrideCursor();
    window_->removeEventFilter(this);
    window_->setEnabled(true);
  }
  WindowAsleep(const WindowAsleep&) = delete;
  WindowAsleep& operator=(const WindowAsleep&) = delete;

  // Paints and handles everything but the user's input.
  static void KeepPainted() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

 protected:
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

void EditPage::EdXChange() {
  if (const std::optional<int> left = CursorImageEdgeForField(Text(EdX), Im1->x())) {
    ImCursor->move(*left, ImCursor->y());
  }
}

void EditPage::EdYChange() {
  if (const std::optional<int> top = CursorImageEdgeForField(Text(EdY), Im1->y())) {
    ImCursor->move(ImCursor->x(), *top);
  }
}

bool EditPage::CursorImageEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      dragging_ = true;
      dragStart_ = ImCursor->pos();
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
      if (!dragging_) return true;
      dragging_ = false;
      EdX->setText(QString::number(FieldForCursorImage(ImCursor->x(), Im1->x())));
      EdY->setText(QString::number(FieldForCursorImage(ImCursor->y(), Im1->y())));
      if (ImCursor->pos() != dragStart_ && SelectedFrameIndex >= 0) {
        UndoStack->push(
            new CursorDragCommand(*this, SelectedFrameIndex, dragStart_, ImCursor->pos()));
      }
      return true;
    }
    default:
      return false;
  }
}

void EditPage::PlaceCursorImage(int frame, QPoint place) {
  if (frame != SelectedFrameIndex) {
    if (frame < 0 || frame >= static_cast<int>(state_.Frames.Count())) return;
    ShowFrame(frame);
  }
  ImCursor->move(place);
  EdX->setText(QString::number(FieldForCursorImage(place.x(), Im1->x())));
  EdY->setText(QString::number(FieldForCursorImage(place.y(), Im1->y())));
}

void EditPage::RecordPageEdit(const QString& text, const std::function<int()>& edit) {
  const int before = SelectedFrameIndex;
  int after = before;
  RecordEdit(
      state_.Frames, [&] { after = edit(); },
      [&](RecordingChange change) {
        if (change.Empty()) return;
        // Pushed once the edit is made: the command's first redo does nothing.
        UndoStack->push(new RecordingEditCommand(*this, std::move(change), before, after, text));
      });
}

void EditPage::BtnApplyClick() {
  if (!editingEnabled_ || !NamesFrame(state_.Frames, SelectedFrameIndex)) return;
  const auto index = static_cast<std::size_t>(SelectedFrameIndex);
  PanelSettings panel;
  panel.cursorLeft = BoxCoordinateForCursorImage(ImCursor->x(), Im1->x());
  panel.cursorTop = BoxCoordinateForCursorImage(ImCursor->y(), Im1->y());
  panel.visible = CheckBox4->isChecked();
  panel.selectedType = ComboBox5->currentIndex() < 0 ? "" : ComboBox5->currentText().toStdString();
  panel.clicked = CheckBox3->isChecked();
  panel.duration = Text(EdDuration);
  panel.title = EdLinkTitle->text().toStdString();
  RecordPageEdit(QStringLiteral("Apply settings"), [&] {
    state_.Frames.ApplyFrameSettings(index, SettingsFromPanel(panel, state_.Frames[index]));
    return SelectedFrameIndex;
  });
  Im1Click();
}

void EditPage::BtnDeleteClick() {
  if (!editingEnabled_) return;
  const int deleted = SelectedFrameIndex;
  const bool named = NamesFrame(state_.Frames, deleted);
  int selected = deleted;
  RecordPageEdit(QStringLiteral("Delete frame"), [&] {
    selected = DeleteSelectedFrame(state_.Frames, deleted);
    return selected;
  });
  if (named) {
    strip_.Erase(static_cast<std::size_t>(deleted));
    StripContent->Refresh();
    if (strip_.Building()) stripPoll_->start();
  }
  SelectedFrameIndex = selected;
  if (selected >= 0) {
    ShowFrame(selected);
  } else {
    ClearFrameView();
    PanGauche->hide();
  }
  Im1Click();
}

void EditPage::MenuItem1Click() {
  if (!editingEnabled_) return;
  const int selected = SelectedFrameIndex;
  bool duplicated = false;
  RecordPageEdit(QStringLiteral("Duplicate frame"), [&] {
    duplicated = DuplicateSelectedFrame(state_.Frames, selected);
    return duplicated ? selected + 1 : selected;
  });
  if (!duplicated) return;
  // The frame on view moved one place up; the strip is rebuilt a moment later with the copy.
  SelectedFrameIndex = selected + 1;
  StripSelection = selected;
  RequestStrip();
}

void EditPage::MenuItem2Click() {
  if (!editingEnabled_) return;
  QWidget* form = window();
  const std::string title = form->windowTitle().toStdString();
  const auto setTitle = [form](const std::string& text) {
    form->setWindowTitle(QString::fromStdString(text));
  };
  // Whatever happens, the strip and the view follow what is left, frame 0 shown.
  struct ShowWhatIsLeft {
    EditPage& page;
    ~ShowWhatIsLeft() {
      page.Handle([this] {
        page.ShowAfterHistoryStep(page.state_.Frames.Empty() ? -1 : 0);
        page.Im1Click();
      });
    }
  } showWhatIsLeft{*this};
  RecordPageEdit(QStringLiteral("Delete every duplicate frame"), [&] {
    DeleteEveryDuplicateFrame(state_.Frames, setTitle, title);
    return state_.Frames.Empty() ? -1 : 0;
  });
}

void EditPage::EditPictureWithClick() {
  if (!editingEnabled_ || !NamesFrame(state_.Frames, SelectedFrameIndex)) return;
  FileChoice choice;
  choice.title = "Edit frame with the following program...";
  choice.filter = "Picture editor program|*";
  choice.programsOnly = true;
  choice.startFolder = "/usr/bin";
  const std::optional<std::filesystem::path> program = dialogs_.ChooseFileToOpen(choice);
  if (!program) return;

  const auto index = static_cast<std::size_t>(SelectedFrameIndex);
  const std::filesystem::path file = ExternalPictureFile(state_.WorkFolder, state_.AppTitle);
  PictureBytes edited;
  try {
    const WindowAsleep asleep(window());
    edited = tesselink::EditPictureWith(*program, state_.Frames[index].Im, file,
                                        &WindowAsleep::KeepPainted);
  } catch (const ExternalEditError& e) {
    if (e.Unchanged()) {
      dialogs_.Tell(Notice{e.what(), state_.AppTitle, Severity::kInformation});
    } else {
      dialogs_.ShowError(state_.AppTitle, e.what());
    }
    return;
  }
  const QPixmap picture = DecodeFramePixmap(edited);
  RecordPageEdit(QStringLiteral("Edit picture"), [&] {
    state_.Frames.ReplacePicture(index, edited);
    return SelectedFrameIndex;
  });
  Im1->setPixmap(picture);
  strip_.Replace(index, edited);
  StripContent->RefreshCells(index, 1);
}

void EditPage::UndoClick() {
  if (editingEnabled_) UndoStack->undo();
}

void EditPage::RedoClick() {
  if (editingEnabled_) UndoStack->redo();
}

void EditPage::ShowAfterHistoryStep(int selection) {
  stripPoll_->stop();
  if (state_.Frames.Empty()) {
    strip_.Build(state_.Frames.Snapshot());
    StripContent->Refresh();
    ClearFrameView();
    PanGauche->hide();
    SelectedFrameIndex = -1;
    return;
  }
  StartStrip();
  ShowFrame(std::clamp(selection, 0, static_cast<int>(state_.Frames.Count()) - 1));
}

}  // namespace tesselink
