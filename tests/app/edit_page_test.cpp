#include <gtest/gtest.h>
#include <stdlib.h>

#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "editor/strip_geometry.hpp"
#include "model/png_codec.hpp"
#include "window_test_support.hpp"

namespace tesselink {
namespace {

const std::filesystem::path kFakeEditor = TESSELINK_FAKE_PICTURE_EDITOR;

// A frame whose picture is one colour, with the arrow at (x, y).
TScreenshot PlainFrame(Colour colour, int x = 10, int y = 20, int width = 320, int height = 240) {
  TScreenshot frame;
  frame.Im = PictureBytes(EncodePng(tesselink::SolidImage(width, height, colour)));
  frame.CurType = "Arrow";
  frame.CurX = x;
  frame.CurY = y;
  return frame;
}

class EditPageTest : public ::testing::Test, public WindowFixture {
 protected:
  EditPage& page() { return *form().TabEdit; }
  const Recording& frames() { return form().State.Frames; }
  QWindow* window() { return form().windowHandle(); }

  // Opens the recording as a project and goes to the Edit page, as a user does; returns once
  // the strip is complete.
  void OpenAndEdit(const Recording& recording) {
    OpenProject(WriteProjectFile(recording, folder / "project.tln"));
    QTest::mouseClick(form().Panel2->BitBtn4, Qt::LeftButton);
    ASSERT_TRUE(page().Timer2->isActive()) << "the strip is built a moment later";
    WaitForStrip();
    ASSERT_EQ(page().SelectedFrameIndex, 0);
  }

  void WaitForStrip() {
    ASSERT_TRUE(WaitUntil([this] {
      return !page().Timer2->isActive() && !page().StripBuilding() &&
             page().SelectedFrameIndex >= 0;
    }));
  }

  // The centre of thumbnail i in the strip.
  static QPoint Thumbnail(int i) {
    const Rect cell = ThumbnailCell(static_cast<std::size_t>(i));
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  }

  // A snapshot of the frames, to compare byte for byte after an undo.
  std::vector<TScreenshot> Frames() { return frames().Frames(); }
};

TEST_F(EditPageTest, StripShowsEveryFrameAndTheFirstFrameWithItsCursorAndSettings) {
  OpenAndEdit(MovingBandRecording(5));
  EditPage& p = page();
  EXPECT_TRUE(p.PanVignettes->isVisible());
  EXPECT_FALSE(p.ProgressBar2->isVisible());
  EXPECT_FALSE(p.LabelCreatingTiles->isVisible());
  EXPECT_EQ(p.StripContent->width(), 88 * 5 + 4);
  ASSERT_EQ(p.Strip().Made(), 5u);
  EXPECT_EQ(p.Strip().Thumbnail(4)->Width(), 80);
  EXPECT_EQ(p.Strip().Thumbnail(4)->Height(), 60);
  EXPECT_EQ(p.Shape1->geometry(), QRect(0, 0, 84, 64));
  EXPECT_TRUE(p.Shape1->isVisible());
  EXPECT_EQ(p.PanVignettes->horizontalScrollBar()->singleStep(), 78);

  EXPECT_TRUE(p.PanGauche->isVisible());
  EXPECT_EQ(p.Label11->text(), "Frame #0");
  EXPECT_EQ(p.Im1->pixmap().size(), QSize(320, 240));
  EXPECT_TRUE(p.ImCursor->isVisible());
  EXPECT_EQ(p.ImCursor->pos(), QPoint(10, 100));
  EXPECT_EQ(p.EdX->text(), "42");
  EXPECT_EQ(p.EdY->text(), "132");
  EXPECT_EQ(p.ComboBox5->currentText(), "Arrow");
  EXPECT_TRUE(p.CheckBox4->isChecked());
  EXPECT_FALSE(p.CheckBox3->isChecked());
  EXPECT_EQ(p.EdDuration->text(), "160");
  EXPECT_TRUE(form().Panel2->BitBtn4->hasFocus()) << "the focus is given away from the fields";
  EXPECT_TRUE(dialogs.errors.empty());

  // A frame without a cursor: "visible" unchecked and no cursor image.
  TScreenshot hidden = PlainFrame(Opaque(1, 2, 3));
  hidden.CurType = "None";
  hidden.Title = "Chapter";
  form().State.Frames.Append(hidden);
  p.SampleVignetteClick(5);
  EXPECT_FALSE(p.CheckBox4->isChecked());
  EXPECT_FALSE(p.ImCursor->isVisible());
  EXPECT_EQ(p.EdLinkTitle->text(), "Chapter");
  EXPECT_EQ(p.Label11->text(), "Frame #5");
}

TEST_F(EditPageTest, ArrowsMoveBetweenFramesAndStopAtTheEnds) {
  OpenAndEdit(MovingBandRecording(3));
  form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  QTest::keyClick(window(), Qt::Key_Left);
  EXPECT_EQ(page().SelectedFrameIndex, 0) << "nothing before frame 0";
  for (int expected : {1, 2, 2}) {
    QTest::keyClick(window(), Qt::Key_Right);
    EXPECT_EQ(page().SelectedFrameIndex, expected);
  }
  QTest::mouseClick(page().BtnLeft, Qt::LeftButton);
  EXPECT_EQ(page().SelectedFrameIndex, 1);
  EXPECT_EQ(page().EdX->text(), "47") << "the frame's own cursor position";
  // A click on a thumbnail shows its frame; Shift on the selected one shows it again.
  QTest::mouseClick(page().StripContent, Qt::LeftButton, {}, Thumbnail(2));
  EXPECT_EQ(page().SelectedFrameIndex, 2);
  QTest::mouseClick(page().StripContent, Qt::LeftButton, Qt::ShiftModifier, Thumbnail(2));
  EXPECT_EQ(page().SelectedFrameIndex, 2);
  // Delete typed into a field is the field's own.
  page().EdDuration->setFocus();
  ASSERT_TRUE(WaitUntil([this] { return page().EdDuration->hasFocus(); }, 2000));
  QTest::keyClick(window(), Qt::Key_Delete);
  EXPECT_EQ(frames().Count(), 3u);
}

TEST_F(EditPageTest, SelectionFrameScrollsIntoViewAndTheHoverFrameFollowsThePointer) {
  OpenAndEdit(MovingBandRecording(30));
  EditPage& p = page();
  QScrollBar* bar = p.PanVignettes->horizontalScrollBar();
  const int view = p.PanVignettes->viewport()->width();
  ASSERT_LT(view, 88 * 30) << "the strip is wider than its view";
  p.SampleVignetteClick(20);
  EXPECT_EQ(bar->value(), std::min(bar->maximum(), 88 * 20 + 84 - view + 8));
  EXPECT_EQ(p.Shape1->geometry(), QRect(88 * 20, 0, 84, 64));
  p.SampleVignetteClick(1);
  EXPECT_EQ(bar->value(), 88 - 8);

  QTest::mouseMove(p.StripContent, Thumbnail(3));
  ASSERT_TRUE(WaitUntil([&p] { return p.Shape2->isVisible(); }, 2000));
  EXPECT_EQ(p.Shape2->geometry(), QRect(88 * 3 + 1, 1, 82, 62));
  QTest::mouseMove(p.StripContent, QPoint(88 * 3 + 84, 30));  // the gap between two thumbnails
  EXPECT_TRUE(WaitUntil([&p] { return !p.Shape2->isVisible(); }, 2000));
}

TEST_F(EditPageTest, ApplyStoresThePanelIntoTheFrameAndIsUndone) {
  OpenAndEdit(MovingBandRecording(3));
  EditPage& p = page();
  p.SampleVignetteClick(1);
  const std::vector<TScreenshot> before = Frames();
  ASSERT_FALSE(frames().Modified());

  p.EdX->setText("100");  // the hot spot: the image goes to 68
  EXPECT_EQ(p.ImCursor->x(), 68);
  p.EdX->setText("1x");  // not an integer: ignored
  EXPECT_EQ(p.ImCursor->x(), 68);
  p.EdY->setText("50");
  p.ComboBox5->setCurrentText("Link");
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
  EXPECT_TRUE(form().Panel2->BitBtn4->hasFocus());

  // Not visible: "None", position kept; an empty duration keeps the duration.
  p.CheckBox4->setChecked(false);
  p.EdDuration->clear();
  QTest::mouseClick(p.BtnApply, Qt::LeftButton);
  EXPECT_EQ(frames()[1].CurType, "None");
  EXPECT_EQ(frames()[1].CurX, 68);
  EXPECT_EQ(frames()[1].Dur, 250);

  // Both applications undone, the recording is as it was, byte for byte, and still modified.
  form().State.Frames.SetModified(false);
  p.UndoClick();
  p.UndoClick();
  EXPECT_EQ(Frames(), before);
  EXPECT_TRUE(frames().Modified());
  EXPECT_EQ(p.SelectedFrameIndex, 1);
  EXPECT_EQ(p.EdX->text(), "47") << "the view shows the frame as it is again";
  p.RedoClick();
  EXPECT_EQ(frames()[1].CurType, "Link");
}

TEST_F(EditPageTest, DraggingCentresTheCursorImageOnThePointerWithoutChangingTheFrame) {
  OpenAndEdit(MovingBandRecording(2));
  EditPage& p = page();
  const std::vector<TScreenshot> before = Frames();
  const QPoint start = p.ImCursor->pos();
  QTest::mousePress(p.ImCursor, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(p.ImCursor, QPoint(10, 10));
  EXPECT_EQ(p.ImCursor->pos(), start + QPoint(-22, -22));
  QTest::mouseRelease(p.ImCursor, Qt::LeftButton, {}, QPoint(32, 32));
  EXPECT_EQ(p.EdX->text(), QString::number(start.x() - 22 + 32));
  EXPECT_EQ(p.EdY->text(), QString::number(start.y() - 22 + 32));
  EXPECT_EQ(Frames(), before) << "only \"Apply settings\" stores the position";
  EXPECT_FALSE(frames().Modified());

  p.UndoClick();
  EXPECT_EQ(p.ImCursor->pos(), start);
  EXPECT_EQ(p.EdX->text(), QString::number(start.x() + 32));
  p.RedoClick();
  EXPECT_EQ(p.ImCursor->pos(), start + QPoint(-22, -22));
  QTest::mouseClick(p.BtnApply, Qt::LeftButton);
  EXPECT_EQ(frames()[0].CurX, start.x() - 22);
}

TEST_F(EditPageTest, DeleteKeyDeletesTheFrameAndUndoBringsItBack) {
  OpenAndEdit(MovingBandRecording(4));
  EditPage& p = page();
  const std::vector<TScreenshot> before = Frames();
  form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  p.SampleVignetteClick(3);
  QTest::keyClick(window(), Qt::Key_Delete);
  ASSERT_EQ(frames().Count(), 3u);
  EXPECT_EQ(p.SelectedFrameIndex, 2) << "the last frame gone: the new last one";
  EXPECT_EQ(p.Strip().Count(), 3u);
  EXPECT_EQ(p.StripContent->width(), 88 * 3 + 4);
  EXPECT_TRUE(frames().Modified());

  QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Frames(), before);
  EXPECT_EQ(p.Strip().Count(), 4u);
  EXPECT_EQ(p.SelectedFrameIndex, 3);
  QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(frames().Count(), 3u);

  // Deleting every frame empties the view.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(p.BtnDelete, Qt::LeftButton);
  EXPECT_TRUE(frames().Empty());
  EXPECT_EQ(p.SelectedFrameIndex, -1);
  EXPECT_TRUE(p.Im1->pixmap().isNull());
  p.UndoClick();
  EXPECT_EQ(frames().Count(), 1u);
  EXPECT_EQ(p.SelectedFrameIndex, 0);
}

TEST_F(EditPageTest, DuplicateRebuildsTheStripAndDedupeRemovesRepeats) {
  Recording recording;
  recording.Append(PlainFrame(Opaque(200, 0, 0)));
  for (int i = 0; i < 3; ++i) recording.Append(PlainFrame(Opaque(0, 200, 0)));
  TScreenshot clicked = PlainFrame(Opaque(0, 200, 0));
  clicked.Down = true;  // differs only in Down: kept
  recording.Append(clicked);
  OpenAndEdit(recording);
  EditPage& p = page();
  const std::vector<TScreenshot> before = Frames();

  p.SampleVignetteClick(3);
  p.MenuItem1->trigger();
  ASSERT_EQ(frames().Count(), 6u);
  EXPECT_EQ(frames()[3], frames()[4]);
  EXPECT_EQ(p.SelectedFrameIndex, 4) << "the same frame, one place up";
  EXPECT_TRUE(p.Timer2->isActive());
  EXPECT_EQ(p.StripSelection, 3);
  WaitForStrip();
  EXPECT_EQ(p.SelectedFrameIndex, 3);
  EXPECT_EQ(p.Strip().Count(), 6u);
  EXPECT_FALSE(frames().Modified());

  const QString title = form().windowTitle();
  p.MenuItem2->trigger();
  ASSERT_EQ(frames().Count(), 3u);
  EXPECT_TRUE(frames()[2].Down);
  EXPECT_EQ(p.SelectedFrameIndex, 0);
  EXPECT_EQ(form().windowTitle(), title);
  EXPECT_EQ(p.Strip().Count(), 3u);
  EXPECT_FALSE(frames().Modified());

  p.UndoClick();
  EXPECT_EQ(frames().Count(), 6u);
  p.UndoClick();
  EXPECT_EQ(Frames(), before);
  EXPECT_EQ(p.Strip().Count(), 5u);
}

TEST_F(EditPageTest, ExternalEditorChangesThePictureAndAFailureLeavesIt) {
  OpenAndEdit(MovingBandRecording(3));
  EditPage& p = page();
  p.SampleVignetteClick(1);
  const std::vector<TScreenshot> before = Frames();

  ::setenv("TESSELINK_FAKE_EDITOR", "fail", 1);
  dialogs.openAnswers.push_back(kFakeEditor);
  p.EditPictureWith->trigger();
  ASSERT_EQ(dialogs.openDialogs.size(), 2u) << "the project, then the program";
  EXPECT_EQ(dialogs.openDialogs[1].title, "Edit frame with the following program...");
  EXPECT_TRUE(dialogs.openDialogs[1].programsOnly);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].second.find("ended with the exit status 3"), std::string::npos)
      << dialogs.errors[0].second;
  EXPECT_EQ(Frames(), before);
  EXPECT_TRUE(form().isEnabled()) << "the window takes input again";

  ::setenv("TESSELINK_FAKE_EDITOR", "invert", 1);
  dialogs.openAnswers.push_back(kFakeEditor);
  p.EditPictureWith->trigger();
  ::unsetenv("TESSELINK_FAKE_EDITOR");
  const PixelImage original = DecodePng(before[1].Im.Span());
  const PixelImage edited = DecodePng(frames()[1].Im.Span());
  EXPECT_EQ(edited.Pixel(0, 0).r, 255 - original.Pixel(0, 0).r);
  EXPECT_EQ(frames()[0], before[0]);
  EXPECT_FALSE(frames().Modified());
  EXPECT_TRUE(std::filesystem::exists(form().State.WorkFolder / "tesselink_Image.png"));
  ASSERT_NE(p.Strip().Thumbnail(1), nullptr);
  EXPECT_EQ(p.Strip().Thumbnail(1)->Pixel(0, 0).r, 255 - original.Pixel(0, 0).r);

  p.UndoClick();
  EXPECT_EQ(Frames(), before);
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
  QTimer::singleShot(100, [&] {
    ticked = true;
    enabledMeanwhile = form().isEnabled();
    closedMeanwhile = form().close();
  });
  ::setenv("TESSELINK_FAKE_EDITOR", "slow", 1);
  dialogs.openAnswers.push_back(kFakeEditor);
  page().EditPictureWith->trigger();
  ::unsetenv("TESSELINK_FAKE_EDITOR");
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(enabledMeanwhile);
  EXPECT_FALSE(closedMeanwhile);
  EXPECT_TRUE(form().isVisible());
  EXPECT_TRUE(form().isEnabled());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(EditPageTest, ShiftClickOpensTheBatchEditorOnTheRangeAndItsEditsAreUndone) {
  OpenAndEdit(MovingBandRecording(10));
  EditPage& p = page();
  p.SampleVignetteClick(7);
  const std::vector<TScreenshot> before = Frames();
  std::string heading;
  QTimer::singleShot(0, [&] {
    TFormBatchEdit& batch = *p.FormBatchEdit;
    heading = batch.Label1->text().toStdString();
    EXPECT_TRUE(batch.isModal());
    EXPECT_EQ(batch.ComboBox5->currentIndex(), -1) << "no type selected";
    EXPECT_EQ(batch.ComboBox5->count(), 15);
    batch.EdX->setText("100");
    batch.EdY->setText("50");
    QTest::mouseClick(batch.BtnApply, Qt::LeftButton);
    batch.EdDuration->setText("250");
    QTest::mouseClick(batch.BtnApply3, Qt::LeftButton);
    QTest::mouseClick(batch.BtnApply1, Qt::LeftButton);  // no type: nothing
    batch.close();
  });
  QTest::mouseClick(p.StripContent, Qt::LeftButton, Qt::ShiftModifier, Thumbnail(2));
  EXPECT_EQ(heading, "Batch tiles editor (2 to 7)");
  EXPECT_EQ(p.SelectedFrameIndex, 7) << "the selection stays";
  for (std::size_t i = 0; i < 10; ++i) {
    const bool inRange = i >= 2 && i <= 7;
    EXPECT_EQ(frames()[i].CurX, inRange ? 68 : before[i].CurX) << i;
    EXPECT_EQ(frames()[i].CurY, inRange ? 18 : before[i].CurY) << i;
    EXPECT_EQ(frames()[i].Dur, inRange ? 250 : before[i].Dur) << i;
    EXPECT_EQ(frames()[i].CurType, "Arrow") << i;
  }
  EXPECT_FALSE(frames().Modified());
  EXPECT_EQ(p.UndoStack->count(), 2);
  p.UndoClick();
  p.UndoClick();
  EXPECT_EQ(Frames(), before);

  // Opened again from frame 7 for 9: the fields keep what they held.
  QTimer::singleShot(0, [&] {
    heading = p.FormBatchEdit->Label1->text().toStdString();
    EXPECT_EQ(p.FormBatchEdit->EdDuration->text(), "250");
    p.FormBatchEdit->close();
  });
  QTest::mouseClick(p.StripContent, Qt::LeftButton, Qt::ShiftModifier, Thumbnail(9));
  EXPECT_EQ(heading, "Batch tiles editor (7 to 9)");
}

// Every edit of the page is undone to the recording as it was, byte for byte, and redone to the
// recording as the edit left it; both mark the recording modified and the strip follows.
TEST_F(EditPageTest, EveryEditIsUndoneAndRedoneByteForByte) {
  struct Case {
    const char* name;
    std::function<void(EditPage&)> edit;
  };
  const std::vector<Case> cases = {
      {"apply settings",
       [](EditPage& p) {
         p.EdDuration->setText("900");
         p.EdLinkTitle->setText("Title");
         p.BtnApply->click();
       }},
      {"delete frame", [](EditPage& p) { p.BtnDelete->click(); }},
      {"duplicate frame", [](EditPage& p) { p.MenuItem1->trigger(); }},
      {"delete every duplicate frame", [](EditPage& p) { p.MenuItem2->trigger(); }},
      {"edit picture with",
       [this](EditPage& p) {
         dialogs.openAnswers.push_back(kFakeEditor);
         p.EditPictureWith->trigger();
       }},
      {"batch duration",
       [](EditPage& p) {
         p.FormBatchEdit->Prepare({1, 3}, {});
         p.FormBatchEdit->EdDuration->setText("40");
         p.FormBatchEdit->BtnApply3->click();
       }},
  };
  Recording recording = MovingBandRecording(5);
  recording.Append(recording[4]);  // a repeat, for the duplicates
  OpenAndEdit(recording);
  EditPage& p = page();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.SampleVignetteClick(2);
    const std::vector<TScreenshot> before = Frames();
    c.edit(p);
    WaitForStrip();
    const std::vector<TScreenshot> after = Frames();
    ASSERT_NE(after, before);
    form().State.Frames.SetModified(false);
    p.UndoClick();
    EXPECT_EQ(Frames(), before);
    EXPECT_TRUE(frames().Modified());
    EXPECT_EQ(p.Strip().Count(), before.size());
    form().State.Frames.SetModified(false);
    p.RedoClick();
    EXPECT_EQ(Frames(), after);
    EXPECT_TRUE(frames().Modified());
    EXPECT_EQ(p.Strip().Count(), after.size());
    p.UndoClick();  // the next case starts from the same recording
    ASSERT_EQ(Frames(), before);
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(EditPageTest, AnUndecodablePictureEndsTheStripAndIsReportedOnceItIsShown) {
  Recording recording = MovingBandRecording(5);
  OpenAndEdit(recording);
  EditPage& p = page();
  // A frame whose bytes went bad (as an external file could leave them).
  TScreenshot broken = frames()[2];
  broken.Im = PictureBytes({0x89, 'P', 'N', 'G', 0, 0});
  form().State.Frames.RestoreFrames(2, 1, std::vector<TScreenshot>{broken});
  p.CreerVignettes(0);
  WaitForStrip();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].second.find("Frame 2"), std::string::npos);
  EXPECT_EQ(p.Strip().Made(), 2u);
  EXPECT_FALSE(p.Strip().HasCell(3)) << "no thumbnail after the bad frame";
  EXPECT_EQ(p.SelectedFrameIndex, 0);
  // Showing it reports the error and leaves the view on frame 0.
  p.Handle([&] { p.SampleVignetteClick(2); });
  EXPECT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(p.SelectedFrameIndex, 0);
  EXPECT_EQ(p.Label11->text(), "Frame #0");
}

TEST_F(EditPageTest, AnotherProjectStartsANewHistory) {
  OpenAndEdit(MovingBandRecording(3));
  QTest::mouseClick(page().BtnDelete, Qt::LeftButton);
  ASSERT_EQ(page().UndoStack->count(), 1);
  dialogs.questionAnswers.push_back(Answer::kNo);  // unsaved changes: not saved
  OpenAndEdit(MovingBandRecording(2));
  EXPECT_EQ(page().UndoStack->count(), 0);
  page().UndoClick();
  EXPECT_EQ(frames().Count(), 2u);
}

TEST_F(EditPageTest, TheWindowGrowsForLargeFramesUnlessStartedForADemo) {
  Recording large;
  for (int i = 0; i < 2; ++i) large.Append(PlainFrame(Opaque(9, 9, 9 * i), 0, 0, 900, 700));
  for (const bool demo : {true, false}) {
    form().State.DemoMode = demo;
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
