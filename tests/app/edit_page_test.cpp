/*
 * Drives the main window's Edit page through its widgets, as a user would, then checks what the
 * recording, the editor session and the undo stack hold. EditControls and BatchControls find the
 * page's and the batch editor's widgets by object name. EditPageTest, built on WindowFixture,
 * writes a recording to a project file, opens it, switches to the Edit page and waits for the
 * thumbnail strip before a test acts. Open, save and question dialogs take their answers from
 * queues in dialogs. The external picture editor is a helper program whose run is chosen through
 * TESSELINK_FAKE_EDITOR. Several tests snapshot the frames and compare them byte for byte after
 * undo and redo.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "app/failure_report.hpp"
#include "editor/strip_geometry.hpp"
#include "model/png_codec.hpp"
#include "project/project_file.hpp"
#include "window_test_support.hpp"

namespace tesselink {
namespace {

// The helper program given as the external picture editor. Each run's behaviour is set beforehand
// by the TESSELINK_FAKE_EDITOR variable: "fail", "invert" or "slow" below.
const std::filesystem::path kFakeEditor = TESSELINK_FAKE_PICTURE_EDITOR;

// A frame whose picture is one colour, with the arrow at (x, y).
TScreenshot PlainFrame(Colour colour, int x = 10, int y = 20, int width = 320, int height = 240) {
  TScreenshot frame;
  // The picture is held as PNG bytes, as in a project file; the tests decode it back with
  // DecodePng to compare pixels.
  frame.Im = PictureBytes(EncodePng(tesselink::SolidImage(width, height, colour)));
  frame.CurType = "Arrow";
  frame.CurX = x;
  frame.CurY = y;
  return frame;
}

// The Edit page's controls, found by their design names. The fields of the left panel are
// looked for there: the batch tiles editor has fields of the same names.
struct EditControls {
  // Every lookup from Label11 to BtnApply reads PanGauche, so these names resolve to the left
  // panel and not to the batch editor's fields of the same names.
  explicit EditControls(const EditPage& page)
      : PanGauche(Find<QFrame>(&page, "PanGauche")),
        Label11(Find<QLabel>(PanGauche, "Label11")),
        BtnDelete(Find<QPushButton>(PanGauche, "BtnDelete")),
        EdX(Find<QLineEdit>(PanGauche, "EdX")),
        EdY(Find<QLineEdit>(PanGauche, "EdY")),
        ComboBox5(Find<QComboBox>(PanGauche, "ComboBox5")),
        CheckBox4(Find<QCheckBox>(PanGauche, "CheckBox4")),
        CheckBox3(Find<QCheckBox>(PanGauche, "CheckBox3")),
        EdDuration(Find<QLineEdit>(PanGauche, "EdDuration")),
        EdLinkTitle(Find<QLineEdit>(PanGauche, "EdLinkTitle")),
        BtnApply(Find<QPushButton>(PanGauche, "BtnApply")),
        BtnLeft(Find<QPushButton>(&page, "BtnLeft")),
        BtnRight(Find<QPushButton>(&page, "BtnRight")),
        Im1(Find<QLabel>(&page, "Im1")),
        ImCursor(Find<QLabel>(&page, "ImCursor")),
        EditPictureWith(Find<QAction>(&page, "EditPictureWith")),
        MenuItem1(Find<QAction>(&page, "MenuItem1")),
        MenuItem2(Find<QAction>(&page, "MenuItem2")),
        LabelCreatingTiles(Find<QLabel>(&page, "LabelCreatingTiles")),
        ProgressBar2(Find<QProgressBar>(&page, "ProgressBar2")),
        PanVignettes(Find<QScrollArea>(&page, "PanVignettes")),
        StripContent(Find<QWidget>(&page, "StripContent")),
        Shape1(Find<QWidget>(&page, "Shape1")),
        Shape2(Find<QWidget>(&page, "Shape2")),
        Timer2(Find<QTimer>(&page, "Timer2")),
        UndoStack(Find<QUndoStack>(&page, "UndoStack")),
        FormBatchEdit(Find<TFormBatchEdit>(&page, "FormBatchEdit")) {}

  // Must stay declared first: members are initialised in declaration order, and the constructor's
  // lookups of the panel's fields use PanGauche.
  QFrame* PanGauche;
  QLabel* Label11;
  QPushButton* BtnDelete;
  QLineEdit* EdX;
  QLineEdit* EdY;
  QComboBox* ComboBox5;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox3;
  QLineEdit* EdDuration;
  QLineEdit* EdLinkTitle;
  QPushButton* BtnApply;
  QPushButton* BtnLeft;
  QPushButton* BtnRight;
  QLabel* Im1;
  QLabel* ImCursor;
  QAction* EditPictureWith;
  QAction* MenuItem1;
  QAction* MenuItem2;
  QLabel* LabelCreatingTiles;
  QProgressBar* ProgressBar2;
  QScrollArea* PanVignettes;
  QWidget* StripContent;
  QWidget* Shape1;
  QWidget* Shape2;
  QTimer* Timer2;
  QUndoStack* UndoStack;
  TFormBatchEdit* FormBatchEdit;
};

// The batch tiles editor's controls.
struct BatchControls {
  // Searched in the dialog itself, whose EdX, EdY, BtnApply, ComboBox5 and EdDuration share their
  // names with the page's fields.
  explicit BatchControls(const TFormBatchEdit& dialog)
      : Label1(Find<QLabel>(&dialog, "Label1")),
        EdX(Find<QLineEdit>(&dialog, "EdX")),
        EdY(Find<QLineEdit>(&dialog, "EdY")),
        BtnApply(Find<QPushButton>(&dialog, "BtnApply")),
        ComboBox5(Find<QComboBox>(&dialog, "ComboBox5")),
        BtnApply1(Find<QPushButton>(&dialog, "BtnApply1")),
        EdDuration(Find<QLineEdit>(&dialog, "EdDuration")),
        BtnApply3(Find<QPushButton>(&dialog, "BtnApply3")) {}

  QLabel* Label1;
  QLineEdit* EdX;
  QLineEdit* EdY;
  QPushButton* BtnApply;
  QComboBox* ComboBox5;
  QPushButton* BtnApply1;
  QLineEdit* EdDuration;
  QPushButton* BtnApply3;
};

class EditPageTest : public ::testing::Test, public WindowFixture {
 protected:
  // The page is the form's child named "Edit"; each call looks it up again.
  EditPage& page() { return *Find<EditPage>(&form(), "Edit"); }
  // A fresh set of lookups on each call; tests that keep one copy rely on the widgets staying the
  // same objects.
  EditControls controls() { return EditControls(page()); }
  EditorSession& session() { return form().Session(); }
  const Recording& frames() { return form().State.Frames; }
  QWindow* window() { return form().windowHandle(); }

  // Opens the recording as a project and goes to the Edit page, as a user does; returns once
  // the strip is complete.
  void OpenAndEdit(const Recording& recording) {
    // The project goes through a real file in the fixture's folder, so the path a user takes on
    // opening a project is the one tested.
    OpenProject(WriteProjectFile(recording, folder / "project.tln"));
    // BitBtn4 on Panel2 is the button that brings the Edit page forward.
    QTest::mouseClick(Find<QPushButton>(form().Panel2, "BitBtn4"), Qt::LeftButton);
    // The click only asks for the strip; asserting this first shows the build happens later, off
    // the click.
    ASSERT_TRUE(page().StripRequested()) << "the strip is built a moment later";
    WaitForStrip();
    // Once the strip is done, the first frame is on view.
    ASSERT_EQ(session().SelectedFrame(), 0);
  }

  void WaitForStrip() {
    // Done means no pending request, no build running and a selected frame, -1 meaning none.
    // WaitUntil is called with its default timeout here.
    ASSERT_TRUE(WaitUntil([this] {
      return !page().StripRequested() && !page().StripBuilding() && session().SelectedFrame() >= 0;
    }));
  }

  // The centre of thumbnail i in the strip.
  static QPoint Thumbnail(int i) {
    // The midpoint is taken in integers from the cell ThumbnailCell gives. Clicks and moves pass
    // it to StripContent, so it is in the strip's coordinates.
    const Rect cell = ThumbnailCell(static_cast<std::size_t>(i));
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  }

  // A snapshot of the frames, to compare byte for byte after an undo.
  std::vector<TScreenshot> Frames() { return frames().Frames(); }
};

TEST_F(EditPageTest, StripShowsEveryFrameAndTheFirstFrameWithItsCursorAndSettings) {
  OpenAndEdit(MovingBandRecording(5));
  const EditControls p = controls();
  EXPECT_TRUE(p.PanVignettes->isVisible());
  EXPECT_FALSE(p.ProgressBar2->isVisible());
  EXPECT_FALSE(p.LabelCreatingTiles->isVisible());
  // Each thumbnail takes 88 pixels, plus 4 for the whole strip: 88 × 5 + 4 = 444.
  EXPECT_EQ(p.StripContent->width(), 88 * 5 + 4);
  ASSERT_EQ(page().Strip().Made(), 5u);
  // A 320 × 240 frame gives a thumbnail a quarter its size: 80 × 60.
  EXPECT_EQ(page().Strip().Thumbnail(4)->Width(), 80);
  EXPECT_EQ(page().Strip().Thumbnail(4)->Height(), 60);
  // The selection frame is 2 pixels larger on each side than an 80 × 60 thumbnail: 84 × 64.
  EXPECT_EQ(p.Shape1->geometry(), QRect(0, 0, 84, 64));
  EXPECT_TRUE(p.Shape1->isVisible());
  EXPECT_EQ(p.PanVignettes->horizontalScrollBar()->singleStep(), 78);

  EXPECT_TRUE(p.PanGauche->isVisible());
  // Frame number from 1, the count, a middle dot, then the time the frame appears as m:ss.mmm.
  EXPECT_EQ(p.Label11->text(), QString::fromUtf8("1 / 5  \u00b7  0:00.000"));
  EXPECT_EQ(p.Im1->pixmap().size(), QSize(320, 240));
  EXPECT_TRUE(p.ImCursor->isVisible());
  EXPECT_EQ(p.ImCursor->pos(), QPoint(10, 100));
  // The fields give the hot spot, 32 pixels right of and below the cursor image's corner: 10 + 32
  // = 42 and 100 + 32 = 132.
  EXPECT_EQ(p.EdX->text(), "42");
  EXPECT_EQ(p.EdY->text(), "132");
  EXPECT_EQ(p.ComboBox5->currentText(), "Arrow");
  EXPECT_TRUE(p.CheckBox4->isChecked());
  EXPECT_FALSE(p.CheckBox3->isChecked());
  // The duration in milliseconds that MovingBandRecording gives each frame.
  EXPECT_EQ(p.EdDuration->text(), "160");
  // After the page loads, no field holds the focus, so keys reach the page.
  EXPECT_TRUE(Find<QPushButton>(form().Panel2, "BitBtn4")->hasFocus())
      << "the focus is given away from the fields";
  EXPECT_TRUE(dialogs.errors.empty());

  // A frame without a cursor: "visible" unchecked and no cursor image.
  TScreenshot hidden = PlainFrame(Opaque(1, 2, 3));
  hidden.CurType = "None";
  hidden.Title = "Chapter";
  // Appended straight to the recording, then selected by index, so the view reads a frame the
  // strip never built.
  form().State.Frames.Append(hidden);
  session().Select(5);
  EXPECT_FALSE(p.CheckBox4->isChecked());
  EXPECT_FALSE(p.ImCursor->isVisible());
  EXPECT_EQ(p.EdLinkTitle->text(), "Chapter");
  // A chapter title of a usual length reads whole in its field.
  const QString longTitle = QStringLiteral("Step 3: choose the folder");
  // The field's inner width must hold the whole title's advance in the field's font.
  EXPECT_GE(p.EdLinkTitle->contentsRect().width(),
            p.EdLinkTitle->fontMetrics().horizontalAdvance(longTitle));
  // Frame 6 appears after five frames of 160 ms: 5 × 160 = 800 ms.
  EXPECT_EQ(p.Label11->text(), QString::fromUtf8("6 / 6  \u00b7  0:00.800"))
      << "numbered from 1, at the time it appears";
}

// What a person sees, painted offscreen as on a screen: every thumbnail shows its frame, and the
// frame view shows the selected frame's picture, another one after another selection.
TEST_F(EditPageTest, ThePagePaintsTheThumbnailsAndTheSelectedFrame) {
  // Three distinct colours, so each thumbnail and the frame view show which frame they paint.
  const QColor colours[] = {QColor(200, 30, 30), QColor(30, 160, 40), QColor(40, 60, 210)};
  Recording recording;
  for (const QColor& c : colours) {
    recording.Append(
        PlainFrame(Opaque(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                          static_cast<std::uint8_t>(c.blue()))));
  }
  OpenAndEdit(recording);
  const EditControls p = controls();
  // Out of order, so each selection replaces a different frame on view.
  for (int frame : {2, 0, 1}) {
    session().Select(frame);
    // grab() paints the page offscreen, the same painting a screen shows.
    const QImage painted = page().grab().toImage();
    // The middle of the picture, away from the cursor at its top left.
    const QPoint middle = p.Im1->mapTo(&page(), p.Im1->rect().center());
    EXPECT_EQ(painted.pixelColor(middle), colours[frame]) << "frame view, frame " << frame;
    for (int i = 0; i < 3; ++i) {
      // The thumbnails keep their own colours whatever frame is selected.
      EXPECT_EQ(painted.pixelColor(p.StripContent->mapTo(&page(), Thumbnail(i))), colours[i])
          << "thumbnail " << i << " with frame " << frame << " selected";
    }
  }
}

TEST_F(EditPageTest, ArrowsMoveBetweenFramesAndStopAtTheEnds) {
  OpenAndEdit(MovingBandRecording(3));
  form().activateWindow();
  // Key clicks go to the window handle, so it must be active before they count.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  QTest::keyClick(window(), Qt::Key_Left);
  EXPECT_EQ(session().SelectedFrame(), 0) << "nothing before frame 0";
  // The third Right, on the last frame, leaves it there.
  for (int expected : {1, 2, 2}) {
    QTest::keyClick(window(), Qt::Key_Right);
    EXPECT_EQ(session().SelectedFrame(), expected);
  }
  QTest::mouseClick(controls().BtnLeft, Qt::LeftButton);
  EXPECT_EQ(session().SelectedFrame(), 1);
  // 47 is frame 1's own CurX plus 32, not a value left over from frame 2.
  EXPECT_EQ(controls().EdX->text(), "47") << "the frame's own cursor position";
  // A click on a thumbnail shows its frame; Shift on the selected one shows it again.
  QTest::mouseClick(controls().StripContent, Qt::LeftButton, {}, Thumbnail(2));
  EXPECT_EQ(session().SelectedFrame(), 2);
  QTest::mouseClick(controls().StripContent, Qt::LeftButton, Qt::ShiftModifier, Thumbnail(2));
  EXPECT_EQ(session().SelectedFrame(), 2);
  // Delete typed into a field is the field's own.
  controls().EdDuration->setFocus();
  // The focus arrives through the event loop, so it is waited for, up to 2000 ms.
  ASSERT_TRUE(WaitUntil([this] { return controls().EdDuration->hasFocus(); }, 2000));
  QTest::keyClick(window(), Qt::Key_Delete);
  // Still 3 frames: the field took the key.
  EXPECT_EQ(frames().Count(), 3u);
}

TEST_F(EditPageTest, SelectionFrameScrollsIntoViewAndTheHoverFrameFollowsThePointer) {
  OpenAndEdit(MovingBandRecording(30));
  const EditControls p = controls();
  QScrollBar* bar = p.PanVignettes->horizontalScrollBar();
  const int view = p.PanVignettes->viewport()->width();
  // Without this, the scroll bar has no range and the checks below prove nothing.
  ASSERT_LT(view, 88 * 30) << "the strip is wider than its view";
  session().Select(20);
  // The bar scrolls so the selection frame's right edge, 88 × 20 + 84, sits 8 pixels inside the
  // view's right edge, capped at the bar's maximum.
  EXPECT_EQ(bar->value(), std::min(bar->maximum(), 88 * 20 + 84 - view + 8));
  // Shape1 follows the selection to cell 20, at 88 × 20 = 1760.
  EXPECT_EQ(p.Shape1->geometry(), QRect(88 * 20, 0, 84, 64));
  session().Select(1);
  // Moving back left, the cell's left edge, 88, sits 8 pixels inside the view: 88 − 8 = 80.
  EXPECT_EQ(bar->value(), 88 - 8);

  QTest::mouseMove(p.StripContent, Thumbnail(3));
  ASSERT_TRUE(WaitUntil([&p] { return p.Shape2->isVisible(); }, 2000));
  // The hover frame sits one pixel inside the 84 × 64 cell: x = 264 + 1, size 82 × 62.
  EXPECT_EQ(p.Shape2->geometry(), QRect(88 * 3 + 1, 1, 82, 62));
  // x = 88 × 3 + 84 is the first pixel past cell 3's 84 columns, in the 4-pixel gap before cell 4.
  QTest::mouseMove(p.StripContent, QPoint(88 * 3 + 84, 30));  // the gap between two thumbnails
  EXPECT_TRUE(WaitUntil([&p] { return !p.Shape2->isVisible(); }, 2000));
}

TEST_F(EditPageTest, ApplyStoresThePanelIntoTheFrameAndIsUndone) {
  OpenAndEdit(MovingBandRecording(3));
  const EditControls p = controls();
  session().Select(1);
  const std::vector<TScreenshot> before = Frames();
  // Starts unmodified, so the Modified check after Apply shows Apply set it.
  ASSERT_FALSE(frames().Modified());

  p.EdX->setText("100");  // the hot spot: the image goes to 68
  EXPECT_EQ(p.ImCursor->x(), 68);
  // The image stays where the last valid value, 100, put it.
  p.EdX->setText("1x");  // not an integer: ignored
  EXPECT_EQ(p.ImCursor->x(), 68);
  // The same 32-pixel offset: 50 − 32 = 18, stored as CurY.
  p.EdY->setText("50");
  p.ComboBox5->setCurrentText("Link");
  // CheckBox3 is stored as Down.
  p.CheckBox3->setChecked(true);
  p.EdDuration->setText("250");
  p.EdLinkTitle->setText("Chapter one");
  QTest::mouseClick(p.BtnApply, Qt::LeftButton);
  const TScreenshot& applied = frames()[1];
  EXPECT_EQ(applied.CurX, 68);
  EXPECT_EQ(applied.CurY, 18);
  EXPECT_EQ(applied.CurType, "Link");
  EXPECT_TRUE(applied.Down);
  EXPECT_EQ(applied.Dur, 250);
  EXPECT_EQ(applied.Title, "Chapter one");
  EXPECT_TRUE(frames().Modified());
  // Apply also moves the focus off the fields to BitBtn4.
  EXPECT_TRUE(Find<QPushButton>(form().Panel2, "BitBtn4")->hasFocus());

  // Not visible: "None", position kept; an empty duration keeps the duration.
  p.CheckBox4->setChecked(false);
  p.EdDuration->clear();
  QTest::mouseClick(p.BtnApply, Qt::LeftButton);
  EXPECT_EQ(frames()[1].CurType, "None");
  EXPECT_EQ(frames()[1].CurX, 68);
  EXPECT_EQ(frames()[1].Dur, 250);

  // Both applications undone, the recording is as it was, byte for byte, and still modified.
  form().State.Frames.SetModified(false);
  page().UndoClick();
  page().UndoClick();
  EXPECT_EQ(Frames(), before);
  EXPECT_TRUE(frames().Modified());
  EXPECT_EQ(session().SelectedFrame(), 1);
  // The fields show the undone frame's own hot spot again, not the 100 that was typed.
  EXPECT_EQ(p.EdX->text(), "47") << "the view shows the frame as it is again";
  page().RedoClick();
  EXPECT_EQ(frames()[1].CurType, "Link");
}

TEST_F(EditPageTest, DraggingCentresTheCursorImageOnThePointerWithoutChangingTheFrame) {
  OpenAndEdit(MovingBandRecording(2));
  const EditControls p = controls();
  const std::vector<TScreenshot> before = Frames();
  const QPoint start = p.ImCursor->pos();
  // Pressing at (10, 10) then moving there centres the 64 × 64 image on the pointer: 10 − 32 = −22
  // on each axis.
  QTest::mousePress(p.ImCursor, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(p.ImCursor, QPoint(10, 10));
  EXPECT_EQ(p.ImCursor->pos(), start + QPoint(-22, -22));
  // Released at (32, 32), the image's centre after the move, so the image moves no further.
  QTest::mouseRelease(p.ImCursor, Qt::LeftButton, {}, QPoint(32, 32));
  // The fields show the new hot spot: the image's new corner plus 32.
  EXPECT_EQ(p.EdX->text(), QString::number(start.x() - 22 + 32));
  EXPECT_EQ(p.EdY->text(), QString::number(start.y() - 22 + 32));
  EXPECT_EQ(Frames(), before) << "only \"Apply settings\" stores the position";
  EXPECT_TRUE(frames().Modified()) << "but closing asks, so that the move is not lost";

  // Undoing the drag puts both the image and the fields back, the field reading start + 32.
  page().UndoClick();
  EXPECT_EQ(p.ImCursor->pos(), start);
  EXPECT_EQ(p.EdX->text(), QString::number(start.x() + 32));
  page().RedoClick();
  EXPECT_EQ(p.ImCursor->pos(), start + QPoint(-22, -22));
  // Apply then stores the dragged corner, so the drag reaches the frame only through Apply.
  QTest::mouseClick(p.BtnApply, Qt::LeftButton);
  EXPECT_EQ(frames()[0].CurX, start.x() - 22);
}

TEST_F(EditPageTest, DeleteKeyDeletesTheFrameAndUndoBringsItBack) {
  OpenAndEdit(MovingBandRecording(4));
  const EditControls p = controls();
  const std::vector<TScreenshot> before = Frames();
  form().activateWindow();
  // Delete is sent to the window, so the window must be active for the page to get it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  session().Select(3);
  QTest::keyClick(window(), Qt::Key_Delete);
  ASSERT_EQ(frames().Count(), 3u);
  EXPECT_EQ(session().SelectedFrame(), 2) << "the last frame gone: the new last one";
  EXPECT_EQ(page().Strip().Count(), 3u);
  // The strip shrinks with the count: 88 × 3 + 4.
  EXPECT_EQ(p.StripContent->width(), 88 * 3 + 4);
  EXPECT_TRUE(frames().Modified());

  // Ctrl+Z undoes and Ctrl+Shift+Z redoes, as the page's shortcuts.
  QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Frames(), before);
  EXPECT_EQ(page().Strip().Count(), 4u);
  EXPECT_EQ(session().SelectedFrame(), 3);
  QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(frames().Count(), 3u);

  // Deleting every frame empties the view.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(p.BtnDelete, Qt::LeftButton);
  EXPECT_TRUE(frames().Empty());
  EXPECT_EQ(session().SelectedFrame(), -1);
  // With no frame left, the frame view holds no picture.
  EXPECT_TRUE(p.Im1->pixmap().isNull());
  // One undo brings back only the last frame deleted.
  page().UndoClick();
  EXPECT_EQ(frames().Count(), 1u);
  EXPECT_EQ(session().SelectedFrame(), 0);
}

TEST_F(EditPageTest, DuplicateRebuildsTheStripAndDedupeRemovesRepeats) {
  Recording recording;
  recording.Append(PlainFrame(Opaque(200, 0, 0)));
  // Three frames alike, so the dedupe has repeats to remove.
  for (int i = 0; i < 3; ++i) recording.Append(PlainFrame(Opaque(0, 200, 0)));
  TScreenshot clicked = PlainFrame(Opaque(0, 200, 0));
  clicked.Down = true;  // differs only in Down: kept
  recording.Append(clicked);
  OpenAndEdit(recording);
  const EditControls p = controls();
  const std::vector<TScreenshot> before = Frames();

  session().Select(3);
  // MenuItem1 duplicates the selected frame, putting the copy next to it.
  p.MenuItem1->trigger();
  ASSERT_EQ(frames().Count(), 6u);
  EXPECT_EQ(frames()[3], frames()[4]);
  // Until the strip is rebuilt, the selection points at the copy, one index up.
  EXPECT_EQ(session().SelectedFrame(), 4) << "the same frame, one place up";
  EXPECT_TRUE(page().StripRequested());
  // The session keeps the place to select once the rebuilt strip is ready: 3.
  EXPECT_EQ(session().StripSelection(), 3);
  WaitForStrip();
  EXPECT_EQ(session().SelectedFrame(), 3);
  EXPECT_EQ(page().Strip().Count(), 6u);
  EXPECT_TRUE(frames().Modified());

  form().State.Frames.SetModified(false);
  const QString title = form().windowTitle();
  // The recording is red, four greens, then the clicked green; removing repeats leaves red, green
  // and the clicked one: 3 frames.
  p.MenuItem2->trigger();
  ASSERT_EQ(frames().Count(), 3u);
  EXPECT_TRUE(frames()[2].Down);
  EXPECT_EQ(session().SelectedFrame(), 1) << "frame 3 repeated frame 1, which stays on view";
  EXPECT_EQ(form().windowTitle(), title);
  EXPECT_EQ(page().Strip().Count(), 3u);
  EXPECT_TRUE(frames().Modified());

  // The first undo restores the dedupe's 6 frames, and the second removes the copy.
  page().UndoClick();
  EXPECT_EQ(frames().Count(), 6u);
  page().UndoClick();
  EXPECT_EQ(Frames(), before);
  EXPECT_EQ(page().Strip().Count(), 5u);
}

TEST_F(EditPageTest, ExternalEditorChangesThePictureAndAFailureLeavesIt) {
  OpenAndEdit(MovingBandRecording(3));
  const EditControls p = controls();
  session().Select(1);
  const std::vector<TScreenshot> before = Frames();

  ::setenv("TESSELINK_FAKE_EDITOR", "fail", 1);
  // Queued for the second open dialog, the program choice; the first was the project's.
  dialogs.openAnswers.push_back(kFakeEditor);
  p.EditPictureWith->trigger();
  ASSERT_EQ(dialogs.openDialogs.size(), 2u) << "the project, then the program";
  EXPECT_EQ(dialogs.openDialogs[1].title, "Edit frame with the following program...");
  // The program dialog is asked to list programs only.
  EXPECT_TRUE(dialogs.openDialogs[1].programsOnly);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  // The helper in "fail" mode ends with status 3, and the message shows it.
  EXPECT_NE(dialogs.errors[0].second.find("ended with the exit status 3"), std::string::npos)
      << dialogs.errors[0].second;
  // A failed run leaves every frame as it was.
  EXPECT_EQ(Frames(), before);
  EXPECT_TRUE(form().isEnabled()) << "the window takes input again";

  ::setenv("TESSELINK_FAKE_EDITOR", "invert", 1);
  dialogs.openAnswers.push_back(kFakeEditor);
  p.EditPictureWith->trigger();
  ::unsetenv("TESSELINK_FAKE_EDITOR");
  const PixelImage original = DecodePng(before[1].Im.Span());
  const PixelImage edited = DecodePng(frames()[1].Im.Span());
  // In "invert" mode the helper inverts the picture, so red r becomes 255 − r.
  EXPECT_EQ(edited.Pixel(0, 0).r, 255 - original.Pixel(0, 0).r);
  // Only the selected frame changes.
  EXPECT_EQ(frames()[0], before[0]);
  EXPECT_TRUE(frames().Modified());
  // A file of this name is left in the work folder.
  EXPECT_TRUE(std::filesystem::exists(form().State.WorkFolder / "tesselink_Image.png"));
  ASSERT_NE(page().Strip().Thumbnail(1), nullptr);
  // The strip's thumbnail is rebuilt from the new picture.
  EXPECT_EQ(page().Strip().Thumbnail(1)->Pixel(0, 0).r, 255 - original.Pixel(0, 0).r);

  page().UndoClick();
  EXPECT_EQ(Frames(), before);
  // Undoing the edit reports no new error.
  EXPECT_EQ(dialogs.errors.size(), 1u);

  // Cancelling the program choice does nothing.
  dialogs.openAnswers.push_back(std::nullopt);
  p.EditPictureWith->trigger();
  EXPECT_EQ(Frames(), before);
}

// While the other program runs the window goes on painting and handling its timers, but takes
// no input and does not close: the frame it waits for must still be there at the end.
TEST_F(EditPageTest, TheWindowStaysPaintedButAsleepWhileTheOtherProgramRuns) {
  OpenAndEdit(MovingBandRecording(2));
  bool ticked = false;
  bool enabledMeanwhile = true;
  bool closedMeanwhile = true;
  // Runs while the "slow" helper is still running. It records whether the form takes input and
  // tries to close it; close() returns whether it closed.
  QTimer::singleShot(100, [&] {
    ticked = true;
    enabledMeanwhile = form().isEnabled();
    closedMeanwhile = form().close();
  });
  ::setenv("TESSELINK_FAKE_EDITOR", "slow", 1);
  dialogs.openAnswers.push_back(kFakeEditor);
  // trigger() returns only once the helper has ended, so the timer fired inside it: the event loop
  // kept running meanwhile.
  controls().EditPictureWith->trigger();
  ::unsetenv("TESSELINK_FAKE_EDITOR");
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(enabledMeanwhile);
  // The close attempt was refused while the helper ran.
  EXPECT_FALSE(closedMeanwhile);
  EXPECT_TRUE(form().isVisible());
  // Input is given back once the helper has ended.
  EXPECT_TRUE(form().isEnabled());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(EditPageTest, ShiftClickOpensTheBatchEditorOnTheRangeAndItsEditsAreUndone) {
  OpenAndEdit(MovingBandRecording(10));
  const EditControls p = controls();
  session().Select(7);
  const std::vector<TScreenshot> before = Frames();
  std::string heading;
  // The shift-click below blocks while the modal batch editor is open. A zero-delay timer runs
  // inside its event loop, so it can fill the fields and close it.
  QTimer::singleShot(0, [&] {
    TFormBatchEdit& dialog = *p.FormBatchEdit;
    const BatchControls batch(dialog);
    heading = batch.Label1->text().toStdString();
    EXPECT_TRUE(dialog.isModal());
    // No type is preselected, so BtnApply1 has nothing to apply.
    EXPECT_EQ(batch.ComboBox5->currentIndex(), -1) << "no type selected";
    EXPECT_EQ(batch.ComboBox5->count(), 15);
    batch.EdX->setText("100");
    batch.EdY->setText("50");
    // BtnApply applies the position, BtnApply3 the duration and BtnApply1 the type.
    QTest::mouseClick(batch.BtnApply, Qt::LeftButton);
    batch.EdDuration->setText("250");
    QTest::mouseClick(batch.BtnApply3, Qt::LeftButton);
    QTest::mouseClick(batch.BtnApply1, Qt::LeftButton);  // no type: nothing
    dialog.close();
  });
  // With frame 7 selected, a shift-click on thumbnail 2 opens the editor on frames 2 to 7, shown
  // from 1 as "3 to 8".
  QTest::mouseClick(p.StripContent, Qt::LeftButton, Qt::ShiftModifier, Thumbnail(2));
  EXPECT_EQ(heading, "Batch tiles editor (3 to 8)");
  EXPECT_EQ(session().SelectedFrame(), 7) << "the selection stays";
  for (std::size_t i = 0; i < 10; ++i) {
    const bool inRange = i >= 2 && i <= 7;
    // The same 32-pixel offset as on the page: 100 − 32 = 68 and 50 − 32 = 18.
    EXPECT_EQ(frames()[i].CurX, inRange ? 68 : before[i].CurX) << i;
    EXPECT_EQ(frames()[i].CurY, inRange ? 18 : before[i].CurY) << i;
    EXPECT_EQ(frames()[i].Dur, inRange ? 250 : before[i].Dur) << i;
    EXPECT_EQ(frames()[i].CurType, "Arrow") << i;
  }
  EXPECT_TRUE(frames().Modified());
  // Two steps, position and duration; the type button with nothing chosen made none.
  EXPECT_EQ(p.UndoStack->count(), 2);
  // The Qt undo stack and the session's history count the same steps.
  EXPECT_EQ(session().History().Size(), 2u);
  page().UndoClick();
  page().UndoClick();
  EXPECT_EQ(Frames(), before);

  // Opened again from frame 7 for 9: the fields keep what they held.
  QTimer::singleShot(0, [&] {
    const BatchControls batch(*p.FormBatchEdit);
    heading = batch.Label1->text().toStdString();
    EXPECT_EQ(batch.EdDuration->text(), "250");
    p.FormBatchEdit->close();
  });
  // Selection 7 and thumbnail 9 give frames 7 to 9, shown as "8 to 10".
  QTest::mouseClick(p.StripContent, Qt::LeftButton, Qt::ShiftModifier, Thumbnail(9));
  EXPECT_EQ(heading, "Batch tiles editor (8 to 10)");
}

// Every edit of the page is undone to the recording as it was, byte for byte, and redone to the
// recording as the edit left it; both mark the recording modified and the strip follows.
TEST_F(EditPageTest, EveryEditIsUndoneAndRedoneByteForByte) {
  struct Case {
    const char* name;
    std::function<void(const EditControls&)> edit;
  };
  const std::vector<Case> cases = {
      {"apply settings",
       [](const EditControls& p) {
         p.EdDuration->setText("900");
         p.EdLinkTitle->setText("Title");
         p.BtnApply->click();
       }},
      {"delete frame", [](const EditControls& p) { p.BtnDelete->click(); }},
      {"duplicate frame", [](const EditControls& p) { p.MenuItem1->trigger(); }},
      {"delete every duplicate frame", [](const EditControls& p) { p.MenuItem2->trigger(); }},
      {"edit picture with",
       [this](const EditControls& p) {
         dialogs.openAnswers.push_back(kFakeEditor);
         p.EditPictureWith->trigger();
       }},
      {"batch duration",
       [](const EditControls& p) {
         // Prepare is called directly, without the modal loop, to set the range from frame 1 to 3.
         p.FormBatchEdit->Prepare({1, 3}, {});
         const BatchControls batch(*p.FormBatchEdit);
         batch.EdDuration->setText("40");
         batch.BtnApply3->click();
       }},
  };
  Recording recording = MovingBandRecording(5);
  // Frame 5 repeats frame 4, so the dedupe case has something to remove.
  recording.Append(recording[4]);  // a repeat, for the duplicates
  OpenAndEdit(recording);
  const EditControls p = controls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from frame 2, on the recording the last undo restored.
    session().Select(2);
    const std::vector<TScreenshot> before = Frames();
    c.edit(p);
    // Duplicate and dedupe rebuild the strip, so the counts are read once it is done.
    WaitForStrip();
    const std::vector<TScreenshot> after = Frames();
    // Each case must change something, or its undo check would prove nothing.
    ASSERT_NE(after, before);
    // Cleared before undo and again before redo, so each must mark the recording modified itself.
    form().State.Frames.SetModified(false);
    page().UndoClick();
    EXPECT_EQ(Frames(), before);
    EXPECT_TRUE(frames().Modified());
    EXPECT_EQ(page().Strip().Count(), before.size());
    form().State.Frames.SetModified(false);
    page().RedoClick();
    EXPECT_EQ(Frames(), after);
    EXPECT_TRUE(frames().Modified());
    EXPECT_EQ(page().Strip().Count(), after.size());
    page().UndoClick();  // the next case starts from the same recording
    ASSERT_EQ(Frames(), before);
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

// Every kind of change of the frames makes closing ask, so that none is lost.
TEST_F(EditPageTest, ClosingAfterEachKindOfChangeAsksToSave) {
  Recording recording = MovingBandRecording(5);
  recording.Append(recording[4]);  // a repeat, for the duplicates
  OpenAndEdit(recording);
  const EditControls p = controls();
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"duplicate frame", [&] { p.MenuItem1->trigger(); }},
      {"delete every duplicate frame", [&] { p.MenuItem2->trigger(); }},
      {"edit picture with",
       [&] {
         dialogs.openAnswers.push_back(kFakeEditor);
         p.EditPictureWith->trigger();
       }},
      {"drag the cursor",
       [&] {
         QTest::mousePress(p.ImCursor, Qt::LeftButton, {}, QPoint(10, 10));
         QTest::mouseMove(p.ImCursor, QPoint(10, 10));
         QTest::mouseRelease(p.ImCursor, Qt::LeftButton, {}, QPoint(32, 32));
       }},
      {"batch editor",
       [&] {
         p.FormBatchEdit->Prepare({1, 3}, {});
         const BatchControls batch(*p.FormBatchEdit);
         batch.EdDuration->setText("40");
         batch.BtnApply3->click();
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    session().Select(1);
    // Cleared before each change, so the question can only come from that change.
    form().State.Frames.SetModified(false);
    change();
    WaitForStrip();
    const std::size_t asked = dialogs.questions.size();
    // Cancel keeps the window open, so close() returns false and the next change runs on the same
    // window.
    dialogs.questionAnswers.push_back(Answer::kCancel);
    EXPECT_FALSE(form().close());
    // Each close asks exactly one question.
    EXPECT_EQ(dialogs.questions.size(), asked + 1);
  }
  // The batch editor's values show on the frame on view at once.
  EXPECT_EQ(p.EdDuration->text(), "40");
}

TEST_F(EditPageTest, ALargeFrameIsFittedIntoTheViewAndShownAtOneToOneOnRequest) {
  Recording recording;
  TScreenshot frame;
  frame.Im = PictureBytes(EncodePng(SolidImage(3000, 2000, Opaque(90, 120, 200))));
  frame.CurType = "Arrow";
  // CurX and CurY are the image's corner; +32 puts the hot spot at the picture's centre, 1500 ×
  // 1000.
  frame.CurX = 1500 - 32;  // the hot spot in the middle of the picture
  frame.CurY = 1000 - 32;
  recording.Append(frame);
  OpenAndEdit(recording);
  const EditControls p = controls();
  // The frame view's scroll area, whose viewport the fitted picture must fit.
  const QWidget* viewport = Find<QScrollArea>(&page(), "ScrollBox2")->viewport();
  const QSize fitted = p.Im1->pixmap().size();
  EXPECT_LE(fitted.width(), viewport->width());
  EXPECT_LE(fitted.height(), viewport->height());
  // Width × 2000 / height gives 3000 back when the 3 : 2 proportion is kept, within 10.
  EXPECT_NEAR(fitted.width() * 2000.0 / fitted.height(), 3000.0, 10.0) << "in proportion";
  // Back from the image's corner to the hot spot, relative to the picture.
  const QPoint hotSpot = p.ImCursor->pos() + QPoint(32, 32) - p.Im1->pos();
  EXPECT_NEAR(hotSpot.x(), fitted.width() / 2, 1);
  EXPECT_NEAR(hotSpot.y(), fitted.height() / 2, 1);
  p.BtnApply->click();
  // Apply on the fitted view still stores the corner in the picture's own pixels, not in screen
  // pixels.
  EXPECT_EQ(frames()[0].CurX, 1500 - 32) << "the box is stored in picture pixels";

  // CheckActualSize shows the picture at one to one, so the cursor sits at its stored corner.
  Find<QCheckBox>(&page(), "CheckActualSize")->click();
  EXPECT_EQ(p.Im1->pixmap().size(), QSize(3000, 2000));
  EXPECT_EQ(p.ImCursor->pos() - p.Im1->pos(), QPoint(1500 - 32, 1000 - 32));
}

TEST_F(EditPageTest, ReturnAppliesAndMovingOnAppliesWhatTheFieldsHold) {
  OpenAndEdit(MovingBandRecording(3));
  const EditControls p = controls();
  p.EdDuration->setText("900");
  // Moving on applies the typed duration to the frame being left first.
  p.BtnRight->click();
  EXPECT_EQ(frames()[0].Dur, 900);
  EXPECT_EQ(session().SelectedFrame(), 1);
  // Apply and move make one history step.
  EXPECT_EQ(session().History().Size(), 1u) << "one step";
  p.EdLinkTitle->setText("Intro");
  // Return in a field applies the fields, a second step.
  QTest::keyClick(p.EdLinkTitle, Qt::Key_Return);
  EXPECT_EQ(frames()[1].Title, "Intro");
  p.BtnLeft->click();  // nothing pending: no step
  EXPECT_EQ(session().History().Size(), 2u);
  EXPECT_EQ(session().SelectedFrame(), 0);
}

TEST_F(EditPageTest, AnUndecodablePictureEndsTheStripAndIsReportedOnceItIsShown) {
  Recording recording = MovingBandRecording(5);
  OpenAndEdit(recording);
  const EditControls p = controls();
  // A frame whose bytes went bad (as an external file could leave them).
  TScreenshot broken = frames()[2];
  // These six bytes replace the picture, and the strip cannot decode them.
  broken.Im = PictureBytes({0x89, 'P', 'N', 'G', 0, 0});
  // Frame 2 now holds the broken picture.
  form().State.Frames.RestoreFrames(2, 1, std::vector<TScreenshot>{broken});
  // The strip is rebuilt from frame 0, so it meets the bad frame in order.
  page().CreerVignettes(0);
  WaitForStrip();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].second.find("Frame 3"), std::string::npos) << "numbered from 1";
  // Only frames 0 and 1 got thumbnails: the build stopped at frame 2.
  EXPECT_EQ(page().Strip().Made(), 2u);
  EXPECT_FALSE(page().Strip().HasCell(3)) << "no thumbnail after the bad frame";
  EXPECT_EQ(session().SelectedFrame(), 0);
  // Showing it reports the error and leaves the view on frame 0.
  ReportFailures(dialogs, "tesselink", [&] { session().Select(2); });
  EXPECT_EQ(dialogs.errors.size(), 2u);
  // The failed selection leaves frame 0 on view.
  EXPECT_EQ(session().SelectedFrame(), 0);
  EXPECT_TRUE(p.Label11->text().startsWith("1 / "));
}

TEST_F(EditPageTest, AnotherProjectStartsANewHistory) {
  OpenAndEdit(MovingBandRecording(3));
  QTest::mouseClick(controls().BtnDelete, Qt::LeftButton);
  ASSERT_EQ(controls().UndoStack->count(), 1);
  // Answers the unsaved-changes question the next open asks.
  dialogs.questionAnswers.push_back(Answer::kNo);  // unsaved changes: not saved
  OpenAndEdit(MovingBandRecording(2));
  EXPECT_EQ(controls().UndoStack->count(), 0);
  // Undo with an empty history leaves the new project's 2 frames.
  page().UndoClick();
  EXPECT_EQ(frames().Count(), 2u);
}

// A value typed into a field and neither applied nor confirmed with Return is not lost by what
// reads or replaces the recording next: the desktop's save key, another page, closing.
TEST_F(EditPageTest, TypedValuesAreAppliedBeforeTheRecordingIsSavedLeftOrClosed) {
  const std::filesystem::path saved = folder / "saved.tln";
  const struct {
    const char* action;
    std::function<void()> run;
    bool savesFile;
    bool asksToSave;
  } actions[] = {
      {"Ctrl+S",
       [&] {
         dialogs.saveAnswers.push_back(saved);
         QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
       },
       true, false},
      {"the Generate page",
       [&] { QTest::mouseClick(Find<QPushButton>(form().Panel2, "BitBtn5"), Qt::LeftButton); },
       false, false},
      {"closing",
       [&] {
         dialogs.questionAnswers.push_back(Answer::kCancel);
         form().close();
       },
       false, true},
  };
  for (const auto& a : actions) {
    SCOPED_TRACE(a.action);
    form().State.Frames.SetModified(false);  // what the case before left is no one's work
    OpenAndEdit(MovingBandRecording(3));
    const EditControls p = controls();
    const std::size_t questions = dialogs.questions.size();
    // The value is typed into a focused field and neither applied nor confirmed with Return.
    p.EdDuration->setFocus();
    p.EdDuration->setText("777");
    a.run();
    EXPECT_EQ(frames()[0].Dur, 777) << "the typed duration went into the frame";
    // Only closing asks to save, once.
    EXPECT_EQ(dialogs.questions.size(), questions + (a.asksToSave ? 1 : 0));
    if (a.savesFile) {
      ASSERT_TRUE(std::filesystem::exists(saved));
      EXPECT_EQ(OpenProjectFile(saved)[0].Dur, 777) << "the saved file has it";
    } else {
      EXPECT_TRUE(frames().Modified());
    }
    // Undoes through the stack directly, so the pending value made exactly one step.
    p.UndoStack->undo();
    // 160 is the duration MovingBandRecording gives every frame.
    EXPECT_EQ(frames()[0].Dur, 160) << "one undo step takes it back";
  }
}

// In the smallest window the left column shows every control whole, one below the other.
TEST_F(EditPageTest, TheLeftColumnFitsTheSmallestWindow) {
  OpenAndEdit(MovingBandRecording(2));
  form().resize(form().minimumSize());
  // Lets the layouts settle at the new size before the geometries are read.
  QApplication::processEvents();
  const EditControls p = controls();
  const QFrame* cursorPanel = Find<QFrame>(p.PanGauche, "Panel14");
  const QFrame* framePanel = Find<QFrame>(p.PanGauche, "Panel15");
  const QWidget* column[] = {p.Label11,   p.BtnDelete,
                             cursorPanel, framePanel,
                             p.BtnApply,  Find<QCheckBox>(p.PanGauche, "CheckActualSize")};
  // Each control must lie wholly inside PanGauche and start below the bottom of the one listed
  // before it.
  for (std::size_t i = 0; i < std::size(column); ++i) {
    const QRect place = column[i]->geometry();
    EXPECT_TRUE(p.PanGauche->rect().contains(place)) << column[i]->objectName().toStdString();
    if (i > 0) {
      EXPECT_LT(column[i - 1]->geometry().bottom(), place.top())
          << column[i]->objectName().toStdString() << " overlaps what is above it";
    }
  }
  for (const QWidget* field :
       {static_cast<const QWidget*>(p.EdDuration), static_cast<const QWidget*>(p.EdLinkTitle)}) {
    // The two fields must lie whole inside the frame panel's contents.
    EXPECT_TRUE(framePanel->contentsRect().contains(field->geometry()))
        << field->objectName().toStdString() << " is cut off";
  }
}

TEST_F(EditPageTest, TheWindowGrowsForLargeFramesUnlessStartedForADemo) {
  Recording large;
  // Frames of 900 × 700, larger than the 680 × 536 window; their blue values differ, 0 and 9, so
  // the two are not repeats.
  for (int i = 0; i < 2; ++i) large.Append(PlainFrame(Opaque(9, 9, 9 * i), 0, 0, 900, 700));
  for (const bool demo : {true, false}) {
    form().State.DemoMode = demo;
    // Each pass starts from the same window size, whatever the pass before left.
    form().resize(680, 536);
    const QRect before = form().geometry();
    OpenAndEdit(large);
    if (demo) {
      EXPECT_EQ(form().geometry(), before);
    } else {
      EXPECT_GT(form().width(), before.width());
      EXPECT_GT(form().height(), before.height());
    }
  }
}

}  // namespace
}  // namespace tesselink
