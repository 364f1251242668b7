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
#include <QStringList>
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
#include "editor/editor_session.hpp"
#include "editor/frame_view_scale.hpp"
#include "editor/thumbnail_strip.hpp"

namespace tesselink {

// The frame commands that the window's key handler runs on the Edit page.
class FrameCommands {
 public:
  virtual ~FrameCommands() = default;
  virtual void BtnLeftClick() = 0;     // show the previous frame
  virtual void BtnRightClick() = 0;    // show the next frame
  virtual void FirstFrameClick() = 0;  // Home: show the first frame
  virtual void LastFrameClick() = 0;   // End: show the last frame
  virtual void BtnDeleteClick() = 0;   // delete the shown frame
  virtual void UndoClick() = 0;        // undo the last edit of the page
  virtual void RedoClick() = 0;        // redo the last edit undone
};

// The "Edit" page: frame settings on the left, the frame view in the middle, the thumbnail strip
// at the bottom, and the batch tiles editor opened from the strip. The page shows an editor
// session and forwards what the user does to it: the session keeps the selection, the cursor
// image's place and the history; each edit is a command of the page's undo stack that acts on
// the session. The layout is made in edit_page.cpp; showing frames and the strip in
// edit_page_frames.cpp; the edits in edit_page_edits.cpp.
class EditPage : public QWidget, public FrameCommands, private EditorView {
 public:
  // The page becomes the session's view. The session and the state are the main window's: they
  // go before the page, and nothing calls the session while the window is destroyed.
  EditPage(EditorSession& session, const RecordingState& state, Dialogs& dialogs, QWidget* parent);
  ~EditPage() override;

  // Fields changed but not applied yet (no Return, no "Apply settings") become one edit, undone
  // as one: run before anything reads or replaces the recording, so that no typed value is lost
  // or left out.
  void ApplyPendingFields();

  // Where the keyboard focus goes when the page gives it away (the "Edit" page button), so
  // that the arrows and Delete reach the window's key handler.
  void SetFocusTarget(QWidget* target) { focusTarget_ = target; }
  // The names the cursor type list offers, in their order ("Arrow" to "Undef").
  void SetCursorTypeNames(const QStringList& names);
  // Whether the user may change the recording here (not while a generation runs).
  void SetEditingEnabled(bool enabled);
  // The four text fields; while one has the focus, keys are theirs and not frame commands.
  bool EditorFieldHasFocus() const;

  // Starts the delayed strip build (800 ms), which selects the session's StripSelection().
  void RequestStrip() override;
  bool StripRequested() const { return Timer2->isActive(); }
  // Builds a requested strip now instead of when the delay ends.
  void BuildRequestedStripNow();
  // Builds the thumbnail strip and shows the frame `selection`. The thumbnails are made on
  // worker threads and appear as they come; an undecodable picture ends the strip at its frame
  // and is reported once the strip is shown.
  void CreerVignettes(int selection);
  // Whether the strip is still being built, and its thumbnails.
  bool StripBuilding() const { return strip_.Building(); }
  const ThumbnailStrip& Strip() const { return strip_; }

  // The key handler's frame commands, the same as the page's buttons and Ctrl+Z, Ctrl+Shift+Z.
  void BtnLeftClick() override;
  void BtnRightClick() override;
  void FirstFrameClick() override;
  void LastFrameClick() override;
  void BtnDeleteClick() override;
  void UndoClick() override;
  void RedoClick() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // --- What the session shows (edit_page_frames.cpp)
  void ShowFrame(int index, Point cursorPlace) override;
  void ShowNoFrame() override;
  void ShowCursorPlace(Point place, bool fields) override;
  void RebuildStrip() override;
  void RemoveThumbnail(std::size_t index) override;
  void ShowNewPicture(std::size_t index) override;
  void ShowEmptySession() override;

  // --- Handlers
  void ConnectHandlers();
  void Timer2Timer();
  // A thumbnail was clicked: Shift with another frame than the selected one opens the batch
  // tiles editor on the range between them.
  void SampleVignetteClick(int index, Qt::KeyboardModifiers modifiers);
  void SampleVignetteMouseEnter(int index);
  void SampleVignetteMouseLeave(int index);
  // Gives the keyboard focus away from the fields.
  void Im1Click();
  void EdXChange();
  void EdYChange();
  void BtnApplyClick();
  // The left panel's settings as "Apply settings" reads them.
  PanelFields ReadPanelFields() const;
  // Before another frame is shown: what the fields hold that the shown frame lacks is applied
  // (one step of the history), so that nothing typed or dragged is lost.
  // The shown frame's picture at the view's scale (fitted, or 1:1), the cursor image with it.
  void ShowScaledPicture();
  void MenuItem1Click();
  void MenuItem2Click();
  void EditPictureWithClick();
  bool CursorImageEvent(QEvent* event);

  // Runs a handler; a failure it raises goes to the standard error box.
  void Handle(const std::function<void()>& handler);
  // One edit, as a command of the undo stack whose first redo runs `edit` on the session.
  void Push(const QString& text, std::function<void()> edit);
  // The same for an edit of the recording, which waits while editing is disabled; false then.
  bool PushFrameEdit(const QString& text, std::function<void()> edit);

  // Moves the selection frame to thumbnail `index` and scrolls it into view.
  void HighlighterVignette(int index);
  void ClearFrameView();
  // Starts making the strip's thumbnails for the recording as it is now.
  void StartStrip();
  void CollectThumbnails();
  void FinishStrip();
  void FitWindowToFrames();
  void OpenBatchEditor(const BatchRange& range);
  // The cursor image's top-left corner in the view for a place in picture pixels, and back.
  QPoint ViewPlace(Point place) const;
  Point PicturePlace(QPoint viewPlace) const;

  EditorSession& session_;
  const RecordingState& state_;
  Dialogs& dialogs_;
  QWidget* focusTarget_ = nullptr;
  // The shown frame's picture at its own size, and how the view scales it.
  QPixmap shownPicture_;
  FrameViewScale viewScale_;
  // Where the cursor image was last put, in picture pixels.
  Point cursorPlaceShown_;

  // Left panel, hidden until a frame is shown.
  QFrame* PanGauche;
  QCheckBox* CheckActualSize;  // the frame at 1:1 rather than fitted into the view
  QLabel* Label11;             // "3 / 12" and when the frame appears, "0:01.250"
  QPushButton* BtnDelete;      // "Delete frame"
  QFrame* Panel14;             // "Mouse cursor"
  QLineEdit* EdX;              // hot spot x
  QLineEdit* EdY;              // hot spot y
  QComboBox* ComboBox5;        // cursor type, the 15 names "Arrow" to "Undef" (filled at start-up)
  QCheckBox* CheckBox4;        // "visible"
  QCheckBox* CheckBox3;        // "clicked"
  QFrame* Panel15;             // "Frame settings"
  QLineEdit* EdDuration;       // milliseconds
  QLineEdit* EdLinkTitle;      // picture title
  QPushButton* BtnApply;       // "Apply settings"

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

  // Thumbnail strip. While the strip is being built, the label and the progress bar share a row
  // above it, and the thumbnails appear in the strip as they come.
  QFrame* PanBas;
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
  // as it was when it was captured or opened; each command is a step of the session's history.
  QUndoStack* UndoStack;
  // One-shot strip request, 800 ms.
  QTimer* Timer2;

  ThumbnailStrip strip_;
  QTimer* stripPoll_;
  // The failure of the last strip build, reported once the strip is shown.
  bool failureReported_ = true;
  // A drag of the cursor image is under way.
  bool dragging_ = false;
};

}  // namespace tesselink
