#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <cstddef>

#include "app/outline_shape.hpp"
#include "app/recording_state.hpp"

namespace tesselink::app {

// The frame commands that the window's key handler runs on the Edit page.
class FrameCommands {
 public:
  virtual ~FrameCommands() = default;
  virtual void BtnLeftClick() = 0;    // show the previous frame
  virtual void BtnRightClick() = 0;   // show the next frame
  virtual void BtnDeleteClick() = 0;  // delete the shown frame
};

// The "Edit" page: frame settings on the left, the frame view in the middle, the thumbnail strip
// at the bottom. The frame editor gives these controls their behaviour; the page lays them out
// and keeps the state that page navigation and emptying the recording use.
class EditPage : public QWidget, public FrameCommands {
 public:
  EditPage(RecordingState& state, QWidget* parent);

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

  // Thumbnail strip.
  QFrame* PanBas;
  QLabel* LabelCreatingTiles;  // "Creating animation tiles, please wait...", hidden
  QProgressBar* ProgressBar2;  // hidden
  QScrollArea* PanVignettes;   // hidden until built; scroll step 78
  QWidget* StripContent;       // holds the thumbnails inside PanVignettes
  OutlineShape* Shape1;        // selection frame
  OutlineShape* Shape2;        // hover frame
  QLabel* SampleVignette;      // hidden template, never a thumbnail

  // One-shot strip request, 800 ms.
  QTimer* Timer2;

  // The frame on view (`Im1`'s tag); -1 when none has been shown since the recording was
  // replaced.
  int SelectedFrameIndex = -1;
  // The frame the delayed strip build selects (`Timer2`'s tag).
  int StripSelection = 0;

  // Starts the delayed strip build, which selects StripSelection.
  void RequestStrip();
  void Timer2Timer();
  // Builds the thumbnail strip and shows the frame `selection`.
  void CreerVignettes(int selection);

  void BtnLeftClick() override;
  void BtnRightClick() override;
  void BtnDeleteClick() override;

  // The Edit page's part of emptying the recording: hide the left panel, clear the frame and
  // cursor views; the view shows no frame.
  void ClearViews();
  // Disposes of the thumbnail of the frame at this index.
  void DisposeThumbnail(std::size_t index);
  // Whether the user may change the recording here (not while a generation runs).
  void SetEditingEnabled(bool enabled);

  // The four text fields; while one has the focus, keys are theirs and not frame commands.
  bool EditorFieldHasFocus() const;

 private:
  RecordingState& state_;
};

}  // namespace tesselink::app
