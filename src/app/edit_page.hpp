#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>

#include "app/batch_edit_form.hpp"
#include "app/dialogs.hpp"
#include "app/outline_shape.hpp"
#include "app/recording_state.hpp"
#include "app/thumbnail_strip_view.hpp"
#include "editor/recording_history.hpp"
#include "editor/thumbnail_strip.hpp"

namespace tesselink {

// The frame commands that the window's key handler runs on the Edit page.
class FrameCommands {
 public:
  virtual ~FrameCommands() = default;
  virtual void BtnLeftClick() = 0;    // show the previous frame
  virtual void BtnRightClick() = 0;   // show the next frame
  virtual void BtnDeleteClick() = 0;  // delete the shown frame
  virtual void UndoClick() = 0;       // undo the last edit of the page
  virtual void RedoClick() = 0;       // redo the last edit undone
};

// The "Edit" page: frame settings on the left, the frame view in the middle, the thumbnail strip
// at the bottom, and the batch tiles editor opened from the strip. The layout is made in
// edit_page.cpp; showing frames and the strip in edit_page_frames.cpp; the edits and their undo
// in edit_page_edits.cpp.
class EditPage : public QWidget, public FrameCommands {
 public:
  EditPage(RecordingState& state, Dialogs& dialogs, QWidget* parent);
  ~EditPage() override;

  // Left panel, hidden until a frame is shown.
  QFrame* PanGauche;
  QLabel* Label11;         // "Frame #" and the index
  QPushButton* BtnDelete;  // "Delete frame"
  QFrame* Panel14;         // "Mouse cursor"
  QLineEdit* EdX;          // hot spot x
  QLineEdit* EdY;          // hot spot y
  QComboBox* ComboBox5;    // cursor type, the 15 names "Arrow" to "Undef" (filled at start-up)
  QCheckBox* CheckBox4;    // "visible"
  QCheckBox* CheckBox3;    // "clicked"
  QFrame* Panel15;         // "Frame settings"
  QLineEdit* EdDuration;   // milliseconds
  QLineEdit* EdLinkTitle;  // picture title
  QPushButton* BtnApply;   // "Apply settings"

  // Frame view.
  QFrame* PanMilieu;
  QPushButton* BtnLeft;
  QPushButton* BtnRight;
  QScrollArea* ScrollBox2;
  QLabel* Im1;          // the shown frame, at its own size, at (0, 0) of the view
  QLabel* ImCursor;     // 64 x 64, the shown frame's cursor; can be dragged
  QLabel* ImMouseDown;  // 24 x 24, always hidden: the click mark picture

  // The frame picture's context menu, in this order.
  QMenu* PopupMenu1;
  QAction* EditPictureWith;  // "Edit picture with..."
  QAction* MenuItem1;        // "Duplicate frame"
  QAction* MenuItem2;        // "Delete every duplicate frame"

  // Thumbnail strip.
  QFrame* PanBas;
  // While the strip is being built, the label and the progress bar share a row above it, and
  // the thumbnails appear in the strip as they come.
  QLabel* LabelCreatingTiles;        // "Creating animation tiles, please wait...", hidden
  QProgressBar* ProgressBar2;        // hidden
  QScrollArea* PanVignettes;         // hidden until built; scroll step 78
  ThumbnailStripView* StripContent;  // the thumbnails inside PanVignettes
  OutlineShape* Shape1;              // selection frame
  OutlineShape* Shape2;              // hover frame
  QLabel* SampleVignette;            // hidden template, never a thumbnail

  // The batch tiles editor, made with the page.
  TFormBatchEdit* FormBatchEdit;
  // The page's edits, undone with Ctrl+Z and redone with Ctrl+Shift+Z, back to the recording
  // as it was when it was captured or opened.
  QUndoStack* UndoStack;

  // One-shot strip request, 800 ms.
  QTimer* Timer2;

  // The frame on view (`Im1`'s tag); -1 when none has been shown since the recording was
  // replaced.
  int SelectedFrameIndex = -1;
  // The frame the delayed strip build selects (`Timer2`'s tag).
  int StripSelection = 0;

  // Where the keyboard focus goes when the page gives it away (the "Edit" page button), so
  // that the arrows and Delete reach the window's key handler.
  void SetFocusTarget(QWidget* target) { focusTarget_ = target; }

  // --- Strip and frame view (edit_page_frames.cpp)
  // Starts the delayed strip build, which selects StripSelection.
  void RequestStrip();
  void Timer2Timer();
  // Builds the thumbnail strip and shows the frame `selection`. The thumbnails are made on
  // worker threads and appear as they come; an undecodable picture ends the strip at its frame
  // and is reported once the strip is shown.
  void CreerVignettes(int selection);
  // A thumbnail was clicked (or `index` is the frame to show): Shift with another frame than
  // the selected one opens the batch tiles editor on the range between them.
  void SampleVignetteClick(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void SampleVignetteMouseEnter(int index);
  void SampleVignetteMouseLeave(int index);
  // Moves the selection frame to thumbnail `index` and scrolls it into view.
  void HighlighterVignette(int index);
  void BtnLeftClick() override;
  void BtnRightClick() override;
  // Gives the keyboard focus away from the fields.
  void Im1Click();
  // Whether the strip is still being built.
  bool StripBuilding() const { return strip_.Building(); }
  const ThumbnailStrip& Strip() const { return strip_; }

  // --- Edits (edit_page_edits.cpp)
  void EdXChange();
  void EdYChange();
  void BtnApplyClick();
  void BtnDeleteClick() override;
  void MenuItem1Click();
  void MenuItem2Click();
  void EditPictureWithClick();
  void UndoClick() override;
  void RedoClick() override;

  // What an undo or redo step needs of the page: the strip rebuilt for the recording as it is
  // now, and the frame `selection` shown (the nearest one that exists).
  void ShowAfterHistoryStep(int selection);
  // Puts the cursor image of frame `frame` at `place` in the view, with the position fields.
  void PlaceCursorImage(int frame, QPoint place);
  // The recording that the page edits.
  tesselink::Recording& Frames() { return state_.Frames; }
  // Runs a handler; a failure it raises goes to the standard error box.
  void Handle(const std::function<void()>& handler);

  // The Edit page's part of emptying the recording: hide the left panel, clear the frame and
  // cursor views; the view shows no frame.
  void ClearViews();
  // Disposes of the thumbnail of the frame at this index.
  void DisposeThumbnail(std::size_t index);
  // Whether the user may change the recording here (not while a generation runs).
  void SetEditingEnabled(bool enabled);

  // The four text fields; while one has the focus, keys are theirs and not frame commands.
  bool EditorFieldHasFocus() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectHandlers();
  // Shows frame `index` in the view and its settings in the left panel. An undecodable picture
  // raises an error before anything changes.
  void ShowFrame(int index);
  void ClearFrameView();
  // Starts making the strip's thumbnails for the recording as it is now.
  void StartStrip();
  void CollectThumbnails();
  void FinishStrip();
  void FitWindowToFrames();
  void OpenBatchEditor(const BatchRange& range);
  // Runs one edit of the recording, which returns the frame to select afterwards, and keeps it
  // for undo, also when it fails part way.
  void RecordPageEdit(const QString& text, const std::function<int()>& edit);
  bool CursorImageEvent(QEvent* event);

  RecordingState& state_;
  Dialogs& dialogs_;
  QWidget* focusTarget_ = nullptr;
  bool editingEnabled_ = true;

  ThumbnailStrip strip_;
  QTimer* stripPoll_;
  // The failure of the last strip build, reported once the strip is shown.
  bool failureReported_ = true;

  bool dragging_ = false;
  QPoint dragStart_;
};

}  // namespace tesselink
