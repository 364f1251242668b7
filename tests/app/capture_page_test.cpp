/*
 * Drives the main window's Capture page over a fake desktop and checks the capture cycle: hotkey
 * registration, the countdown, timed and hotkey-mode grabbing, and how stopping lands on the Edit
 * page. The fixture builds a FakeDesktop, hands its address to a WindowFixture, and reaches the
 * page and the capture object through the form. StartWithTheButton replaces the countdown's timer
 * with a manual loop, so every second runs synchronously and duringCountdown can act in any of
 * them. Tests then read the desktop's recorded hotkeys, grabbed areas and composition calls, and
 * the frames the form holds.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "capture/fake_desktop.hpp"
#include "capture/virtual_keys.hpp"
#include "window_test_support.hpp"

namespace tesselink {
namespace {

// The window over a fake desktop: an active window with a frame and a shadow, on two monitors,
// and a countdown whose seconds the test lets pass one by one.
class CapturePageTest : public ::testing::Test {
 protected:
  // The demo flag is passed on to the window fixture; DemoCapturePageTest is the only place that
  // sets it.
  explicit CapturePageTest(bool demo = false) : fixture(CaptureDesktop{&desktop, {}}, demo) {}

  static FakeDesktop MakeDesktop() {
    FakeDesktop fake;
    // Window 7 is the foreground window. Its window rectangle includes the shadow, while its frame
    // bounds are the area a window capture is expected to grab, as the last grabbed area is later
    // checked against them.
    fake.foreground = 7;
    fake.windowRects[7] = Rect{90, 40, 410, 300};
    fake.frameBounds[7] = Rect{100, 50, 400, 290};
    // A virtual screen with a negative origin, so part of the desktop lies left of and above the
    // origin.
    fake.virtualScreen = Rect{-1280, -200, 1920, 1080};
    fake.mouse = {250, 170};
    PixelImage arrow(24, 24);
    arrow.Fill(Opaque(0, 0, 0));
    // A 24 by 24 black cursor with the shape name "left_ptr"; the frames are expected to record it
    // as "Arrow".
    fake.cursor = CursorImage{"left_ptr", 1, 1, arrow};
    return fake;
  }

  TForm1& form() { return fixture.form(); }
  CapturePage& page() { return *form().TabCapture; }
  WindowCapture& capture() { return *form().Capture(); }
  std::string Caption() { return Find<QPushButton>(&page(), "BitBtn2")->text().toStdString(); }
  // Presses the start/stop button and, when a countdown starts, holds its timer and lets its
  // seconds pass one by one, `duringCountdown` seeing the window in each of them.
  void StartWithTheButton() {
    // A click may start a countdown, start a capture at once, or do nothing when the save question
    // is cancelled. An inactive timer means there is no countdown to step through.
    QTest::mouseClick(Find<QPushButton>(&page(), "BitBtn2"), Qt::LeftButton);
    QTimer& timer = capture().CountdownTimer;
    if (!timer.isActive()) return;
    // The interval is kept for the test to check, and the timer is stopped so that only the manual
    // ticks below advance the countdown.
    countdownInterval = timer.interval();
    timer.stop();
    // Each pass counts one second and lets the callback act before ticking. The second state check
    // ends the loop when the callback has itself ended the countdown, for example with the
    // start/stop hotkey.
    while (capture().Session().State() == CaptureState::kCountdown) {
      ++countdownSeconds;
      if (duringCountdown) duringCountdown(countdownSeconds);
      if (capture().Session().State() != CaptureState::kCountdown) break;
      capture().Session().CountdownTick();
    }
  }

  // Declared before fixture, so the desktop already exists when the fixture is built with its
  // address.
  FakeDesktop desktop = MakeDesktop();
  WindowFixture fixture;
  // The countdown: its timer's interval, how many of its seconds passed, and what runs in the
  // n-th of them.
  int countdownInterval = 0;
  int countdownSeconds = 0;
  std::function<void(int)> duringCountdown;
};

// With the default settings no hotkey is registered. Choosing F5 registers it as virtual key 116,
// and the hint names the key.
TEST_F(CapturePageTest, StartStopKeyIsTakenOnlyWhenItActsAndThePageSaysWhichKeyDoesWhat) {
  const QLabel* hint = Find<QLabel>(&page(), "LabelKeys");
  EXPECT_TRUE(desktop.hotKeys.empty()) << "Escape stays with the other programs";
  EXPECT_NE(hint->text().indexOf("Start with the button"), -1) << hint->text().toStdString();
  Find<QComboBox>(&page(), "ComboBox1")->setCurrentText("F5");
  EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, 116}}));
  EXPECT_EQ(hint->text(), "F5 starts a capture from any window and stops it.");
  // Changing the capture area leaves the registration unchanged.
  Find<QComboBox>(&page(), "ComboBox2")->setCurrentText("Entire desktop");
  EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, 116}}));
  EXPECT_EQ(page().Settings().area, CaptureSettings::Area::kEntireDesktop);

  // Away from the Capture page, and behind a dialog of ours, the key goes back.
  form().EnableRecordingCommands();
  form().ShowPage(WindowPage::kEdit);
  EXPECT_TRUE(desktop.hotKeys.empty());
  form().ShowPage(WindowPage::kCapture);
  EXPECT_EQ(desktop.hotKeys.size(), 1u);
  QDialog dialog(&form());
  dialog.setWindowModality(Qt::ApplicationModal);
  bool heldBehindTheDialog = true;
  // The zero-delay timer fires inside the modal dialog's event loop, so it sees the hotkeys while
  // the dialog is open, then closes it.
  QTimer::singleShot(0, &dialog, [&] {
    heldBehindTheDialog = !desktop.hotKeys.empty();
    dialog.reject();
  });
  dialog.exec();
  EXPECT_FALSE(heldBehindTheDialog);
  EXPECT_EQ(desktop.hotKeys.size(), 1u) << "taken again once the dialog closed";
}

TEST_F(CapturePageTest, TimedCaptureRunsMinimisedAndEndsOnTheEditPageByHotKey) {
  // A 20 ms grab interval. Starting runs five one-second countdown steps with the window minimised
  // and its title counting down.
  Find<QSpinBox>(&page(), "SpinEdit1")->setValue(20);
  std::vector<QString> countdownTitles;
  duringCountdown = [&](int) {
    countdownTitles.push_back(form().windowTitle());
    EXPECT_TRUE(capture().PopupNotifier1.isVisible());
    EXPECT_TRUE(form().isMinimized());
    EXPECT_EQ(Caption(), "Stop capture");
  };
  StartWithTheButton();
  QElapsedTimer capturing;
  capturing.start();
  EXPECT_EQ(countdownSeconds, 5);
  EXPECT_EQ(countdownInterval, 1000);
  EXPECT_EQ(countdownTitles, (std::vector<QString>{"Start capture in 5s", "Start capture in 4s",
                                                   "Start capture in 3s", "Start capture in 2s",
                                                   "Start capture in 1s"}));
  EXPECT_FALSE(capture().PopupNotifier1.isVisible());
  EXPECT_EQ(form().windowTitle(), "Hit Escape to stop");
  EXPECT_TRUE(capture().Timer1.isActive());
  EXPECT_EQ(capture().Timer1.interval(), 20);
  // While capturing, the application icon is the start/stop button's icon; after stopping it is
  // the saved icon again.
  EXPECT_EQ(QApplication::windowIcon().cacheKey(),
            Find<QPushButton>(&page(), "BitBtn2")->icon().cacheKey());

  // Frames follow the timer; a click between two ticks is latched by the button poll.
  ASSERT_TRUE(WaitUntil([&] { return form().State.Frames.Count() >= 2; }, 10000));
  // The left button is held until Timer3 runs, plus 30 ms. Then it is released and the mouse
  // moved, and at least two more frames must follow so the new position is recorded.
  desktop.buttons = kLeftButton;
  ASSERT_TRUE(WaitUntil([&] { return capture().Timer3.isActive(); }, 10000));
  QTest::qWait(30);
  desktop.buttons = 0;
  desktop.mouse = {300, 200};
  const std::size_t pressedBefore = form().State.Frames.Count();
  ASSERT_TRUE(WaitUntil([&] { return form().State.Frames.Count() >= pressedBefore + 2; }, 10000));

  // The start/stop hotkey ends the capture, and true means the window handled it.
  EXPECT_TRUE(form().HotkeyWindowProc(kStartStopHotKeyId));
  const qint64 capturedMilliseconds = capturing.elapsed();
  EXPECT_EQ(Caption(), "Start capture");
  EXPECT_FALSE(capture().Timer1.isActive());
  EXPECT_FALSE(capture().Timer3.isActive());
  EXPECT_FALSE(form().isMinimized());
  EXPECT_EQ(form().windowTitle(), "Tesselink");
  EXPECT_EQ(QApplication::windowIcon().cacheKey(), capture().SavedAppIcon().cacheKey());
  EXPECT_EQ(form().PageControl1->currentWidget(), form().TabEdit);
  // The window comes back with the frames on view, not with an empty page that fills in later:
  // the first frame is shown and the strip under way before any event is handled.
  EXPECT_FALSE(form().TabEdit->StripRequested());
  EXPECT_EQ(form().Session().SelectedFrame(), 0);
  EXPECT_FALSE(Find<QLabel>(form().TabEdit, "Im1")->pixmap().isNull());
  EXPECT_TRUE(Find<QFrame>(form().TabEdit, "PanGauche")->isVisibleTo(form().TabEdit));
  EXPECT_TRUE(Find<QPushButton>(form().Panel2, "BitBtn4")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(form().Panel2, "BitBtn5")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(form().Panel2, "BitBtn14")->isEnabled());
  EXPECT_TRUE(form().State.Frames.Modified());
  // One call with false at the start of the timed capture and one with true at its end, in that
  // order.
  EXPECT_EQ(desktop.compositionCalls, (std::vector<bool>{false, true}));

  // The visible window without its shadow; the cursor as data, relative to it.
  const Recording& frames = form().State.Frames;
  EXPECT_EQ(desktop.grabbedAreas.back(), (Rect{100, 50, 400, 290}));
  bool clickSeen = false;
  qint64 measured = 0;
  for (std::size_t i = 0; i < frames.Count(); ++i) {
    const TScreenshot& frame = frames.Frames()[i];
    EXPECT_FALSE(frame.Im.empty()) << i;
    EXPECT_EQ(frame.CurType, "Arrow") << i;
    // Cursor positions are relative to the frame bounds and shifted by a further 32, for either
    // mouse position used: 250-100-32 = 118 and 170-50-32 = 88, or 300-100-32 = 168 and 200-50-32
    // = 118.
    EXPECT_TRUE((frame.CurX == 250 - 100 - 32 && frame.CurY == 170 - 50 - 32) ||
                (frame.CurX == 300 - 100 - 32 && frame.CurY == 200 - 50 - 32))
        << i;
    clickSeen = clickSeen || frame.Down;
    if (i + 1 < frames.Count()) {
      EXPECT_GT(frame.Dur, 0) << i;
      measured += frame.Dur;
    }
  }
  EXPECT_TRUE(clickSeen);
  // Each frame lasts from its grab to the next one.
  EXPECT_LE(measured, capturedMilliseconds);
  // The last frame has no later grab to measure against and gets 360. The sum over the other
  // frames cannot exceed the time the capture ran.
  EXPECT_EQ(frames.Frames().back().Dur, 360);
  EXPECT_EQ(frames.Frames().back().CurX, 300 - 100 - 32);
  EXPECT_TRUE(fixture.dialogs.errors.empty());
}

// Each call must return false, letting the key pass on. 99 is an id this window does not use.
TEST_F(CapturePageTest, HotKeysPassOnWhenTheirRuleDoesNotHold) {
  // Frame hotkey without a session; start/stop hotkey away from the Capture page, or while a
  // generation runs (its button is disabled).
  EXPECT_FALSE(form().HotkeyWindowProc(kFrameHotKeyId));
  form().EnableRecordingCommands();
  form().ShowPage(WindowPage::kEdit);
  EXPECT_FALSE(form().HotkeyWindowProc(kStartStopHotKeyId));
  form().ShowPage(WindowPage::kCapture);
  Find<QPushButton>(&page(), "BitBtn2")->setEnabled(false);
  EXPECT_FALSE(form().HotkeyWindowProc(kStartStopHotKeyId));
  EXPECT_FALSE(form().HotkeyWindowProc(99));
  EXPECT_EQ(Caption(), "Start capture");
  EXPECT_EQ(countdownSeconds, 0);
  EXPECT_TRUE(desktop.grabbedAreas.empty());
}

TEST_F(CapturePageTest, StartStopHotKeyDuringTheCountdownEndsWithAnEmptyRecordingOnTheEditPage) {
  // The window holds two frames before the start, and the recording is empty afterwards.
  form().State.Frames = MovingBandRecording(2);
  duringCountdown = [&](int second) {
    // The hotkey in the second countdown second stops everything before any grab.
    if (second == 2) {
      EXPECT_TRUE(form().HotkeyWindowProc(kStartStopHotKeyId));
    }
  };
  StartWithTheButton();
  EXPECT_EQ(countdownSeconds, 2);
  EXPECT_FALSE(capture().CountdownTimer.isActive());
  EXPECT_EQ(Caption(), "Start capture");
  EXPECT_FALSE(capture().Timer1.isActive());
  EXPECT_FALSE(capture().PopupNotifier1.isVisible());
  EXPECT_TRUE(form().State.Frames.Empty());
  EXPECT_EQ(form().PageControl1->currentWidget(), form().TabEdit);
  EXPECT_TRUE(Find<QPushButton>(form().Panel2, "BitBtn4")->isEnabled());
  EXPECT_FALSE(form().isMinimized());
  EXPECT_TRUE(desktop.grabbedAreas.empty());
}

TEST_F(CapturePageTest, HotKeyModeMovesTheStartStopKeyOffTheFrameKeyAndGrabsOnEachPress) {
  // When the start/stop key equals the frame key, it is moved to another key (F9 becomes Escape,
  // Escape becomes F9); distinct keys stay as chosen.
  struct Case {
    const char* startStop;
    const char* frame;
    const char* startStopAfter;
  };
  for (const Case& c :
       {Case{"F9", "F9", "Escape"}, Case{"Escape", "Escape", "F9"}, Case{"F2", "Space", "F2"}}) {
    SCOPED_TRACE(c.frame);
    Find<QComboBox>(&page(), "ComboBox1")->setCurrentText(c.startStop);
    Find<QComboBox>(&page(), "ComboBox3")->setCurrentText(c.frame);
    // RadioButton1 selects hotkey mode and CheckBox1 is cleared. No grab timer runs, and each
    // frame-key press grabs one frame.
    Find<QRadioButton>(&page(), "RadioButton1")->setChecked(true);
    Find<QCheckBox>(&page(), "CheckBox1")->setChecked(false);
    StartWithTheButton();
    EXPECT_EQ(Find<QComboBox>(&page(), "ComboBox1")->currentText(), c.startStopAfter);
    EXPECT_EQ(desktop.hotKeys,
              (std::map<int, int>{{kStartStopHotKeyId, KeyNameToVirtualKey(c.startStopAfter)},
                                  {kFrameHotKeyId, KeyNameToVirtualKey(c.frame)}}));
    EXPECT_EQ(form().windowTitle().toStdString(), std::string("Hit ") + c.frame + " to capture");
    EXPECT_FALSE(capture().Timer1.isActive());

    for (int press = 0; press < 2; ++press) {
      QTest::qWait(15);
      EXPECT_TRUE(form().HotkeyWindowProc(kFrameHotKeyId));
    }
    // Restoring the window does not end a hotkey-mode capture.
    form().showNormal();
    EXPECT_EQ(Caption(), "Stop capture");
    EXPECT_TRUE(form().HotkeyWindowProc(kStartStopHotKeyId));
    EXPECT_EQ(Caption(), "Start capture");
    EXPECT_EQ(desktop.hotKeys.count(kFrameHotKeyId), 0u);
    ASSERT_EQ(form().State.Frames.Count(), 2u);
    for (const TScreenshot& frame : form().State.Frames.Frames()) {
      EXPECT_EQ(frame.Dur, 360);
      EXPECT_FALSE(frame.Im.empty());
    }
    EXPECT_TRUE(desktop.compositionCalls.empty());
    // Marked unmodified so the next case starts without a save question, and the Capture page is
    // shown again because stopping leaves it for the Edit page.
    form().State.Frames.SetModified(false);
    form().ShowPage(WindowPage::kCapture);
  }
}

TEST_F(CapturePageTest, ClosingTheWindowEndsTheCaptureAndAsksToSaveItsFrames) {
  Find<QRadioButton>(&page(), "RadioButton1")->setChecked(true);
  StartWithTheButton();
  EXPECT_TRUE(form().HotkeyWindowProc(kFrameHotKeyId));
  // Cancel keeps the window open, but the capture has already stopped and its one frame is kept.
  fixture.dialogs.questionAnswers = {Answer::kCancel};
  EXPECT_FALSE(form().close());
  EXPECT_EQ(fixture.dialogs.questions.size(), 1u);
  EXPECT_EQ(Caption(), "Start capture");
  EXPECT_EQ(form().State.Frames.Count(), 1u);
  EXPECT_EQ(form().PageControl1->currentWidget(), form().TabEdit);
}

TEST_F(CapturePageTest, RestoringTheWindowEndsATimedCapture) {
  // A 1200 ms interval over the entire desktop. Restoring the window stops the capture while the
  // recording is still empty.
  Find<QSpinBox>(&page(), "SpinEdit1")->setValue(1200);
  Find<QComboBox>(&page(), "ComboBox2")->setCurrentText("Entire desktop");
  StartWithTheButton();
  EXPECT_TRUE(capture().Timer1.isActive());
  form().showNormal();
  EXPECT_EQ(Caption(), "Start capture");
  EXPECT_FALSE(capture().Timer1.isActive());
  EXPECT_EQ(form().PageControl1->currentWidget(), form().TabEdit);
  EXPECT_TRUE(form().State.Frames.Empty());
}

TEST_F(CapturePageTest, CancelInTheSaveQuestionLeavesEverythingAsItWas) {
  // The modified recording makes starting ask whether to save. Cancel aborts the start before any
  // countdown.
  form().State.Frames = MovingBandRecording(3);
  form().State.Frames.SetModified(true);
  fixture.dialogs.questionAnswers = {Answer::kCancel};
  StartWithTheButton();
  EXPECT_EQ(fixture.dialogs.questions.size(), 1u);
  EXPECT_EQ(Caption(), "Start capture");
  EXPECT_EQ(form().State.Frames.Count(), 3u);
  EXPECT_FALSE(form().isMinimized());
  EXPECT_EQ(countdownSeconds, 0);
}

class DemoCapturePageTest : public CapturePageTest {
 protected:
  DemoCapturePageTest() : CapturePageTest(true) {}
};

TEST_F(DemoCapturePageTest, CountdownNoticeSaysHowToStopAndSitsAtTheWindowsCornerInDemoMode) {
  Find<QComboBox>(&page(), "ComboBox1")->setCurrentText("F4");
  // Acts only in the third second: checks the notice text naming F4, its place at the window's
  // position and that it shows without activation. It saves a picture of the notice, then stops
  // with the hotkey.
  duringCountdown = [&](int second) {
    CountdownNotice& notice = capture().PopupNotifier1;
    if (second != 3) return;
    EXPECT_EQ(notice.Title->text(), "Tesselink");
    EXPECT_EQ(notice.Text->text(),
              "Starting capture in\n3 seconds...\n\nPress F4 to stop capture.");
    EXPECT_EQ(notice.pos(), form().pos());
    EXPECT_TRUE(notice.testAttribute(Qt::WA_ShowWithoutActivating));
    QApplication::processEvents();
    notice.grab().save(
        QString::fromStdString((ArtifactFolder() / "countdown-notice.png").string()));
    EXPECT_TRUE(form().HotkeyWindowProc(kStartStopHotKeyId));
  };
  StartWithTheButton();
  EXPECT_EQ(countdownSeconds, 3);
  EXPECT_FALSE(capture().PopupNotifier1.isVisible());
}

// Where no key stops a capture, the way to stop is a long sentence: the notice grows to show
// all of it, the last words included.
TEST_F(CapturePageTest, TheCountdownNoticeShowsAWrappedWayToStopWhole) {
  CountdownNotice& notice = capture().PopupNotifier1;
  notice.ShowNotice("Tesselink", "\rStarting capture in\r5 seconds...\r\rPress F4 to stop capture.",
                    QPoint(0, 0));
  // The height with a short last line is the reference. The second text ends with a long sentence
  // that must wrap.
  const int oneLine = notice.height();
  notice.ShowNotice("Tesselink",
                    "\rStarting capture in\r5 seconds...\r\rTo stop capture, bring this window "
                    "back or stop the screen sharing from the desktop's own indicator.",
                    QPoint(0, 0));
  EXPECT_GT(notice.height(), oneLine);
  // The label must be at least as tall as its text needs at its width, and must end inside the
  // notice.
  EXPECT_GE(notice.Text->height(), notice.Text->heightForWidth(notice.Text->width()))
      << "the text is cut off";
  EXPECT_LE(notice.Text->geometry().bottom(), notice.rect().bottom());
  notice.hide();
}

}  // namespace
}  // namespace tesselink
