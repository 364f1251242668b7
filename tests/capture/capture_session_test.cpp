#include "capture/capture_session.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <functional>

#include "capture/fake_desktop.hpp"
#include "capture/virtual_keys.hpp"
#include "model/file_io.hpp"
#include "spool/spool_recovery.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// The main window as the session sees it: controls to set, and a log of what was done.
class FakeWindow final : public CaptureWindow {
 public:
  CaptureSettings settings;
  bool capturePage = true;
  bool saveAgreed = true;
  bool captureTimerOn = false;
  int countdownInterval = 0;  // 0 while the countdown timer is off
  int interval = 0;
  std::string caption{"Start capture"};
  std::vector<std::string> log;
  std::vector<std::string> titles;
  std::vector<std::string> notices;

  CaptureSettings Settings() const override { return settings; }
  void SetStartStopKey(std::string_view keyName) override {
    settings.startStopKey = std::string(keyName);
  }
  void SetStartStopCaption(std::string_view text) override { caption = std::string(text); }
  std::string hint;
  void ShowStartStopKeyHint(const std::string& text) override { hint = text; }
  bool CapturePageShown() const override { return capturePage; }
  std::string AppTitle() const override { return "tesselink"; }
  bool MaybeSaveProject() override {
    log.push_back("ask to save");
    return saveAgreed;
  }
  void ResetRecording() override { log.push_back("reset"); }
  void MinimiseApplication() override { log.push_back("minimise"); }
  void RestoreApplication() override { log.push_back("restore"); }
  void SetApplicationTitle(const std::string& title) override { titles.push_back(title); }
  void ShowCapturingIcon(bool capturing) override {
    log.push_back(capturing ? "capture icon" : "saved icon");
  }
  void ShowNotice(const std::string& title, const std::string& text) override {
    notices.push_back(title + "|" + text);
  }
  void HideNotice() override { log.push_back("hide notice"); }
  void StartCountdownTimer(int milliseconds) override {
    countdownInterval = milliseconds;
    log.push_back("countdown on");
  }
  void StartCaptureTimer(int milliseconds) override {
    captureTimerOn = true;
    interval = milliseconds;
    log.push_back("timer on");
  }
  void StopTimers() override {
    captureTimerOn = false;
    countdownInterval = 0;
    log.push_back("timers off");
  }
  void EnableRecordingCommands() override { log.push_back("enable edit"); }
  void SetModified() override { log.push_back("modified"); }
  void ShowEditPage() override { log.push_back("edit page"); }
  void WaitForDesktop() override {
    ++waits;
    if (whileWaiting) whileWaiting();
  }
  void ReportToUser(const std::string& text) override { reports.push_back(text); }

  // While the desktop asks its question: how often the window was let handle its events, and
  // what the user does meanwhile.
  int waits = 0;
  std::function<void()> whileWaiting;
  std::vector<std::string> reports;
};

class CaptureSessionTest : public ::testing::Test {
 protected:
  CaptureSessionTest() {
    desktop.foreground = 7;
    desktop.windowRects[7] = Rect{90, 40, 710, 560};
    desktop.frameBounds[7] = Rect{100, 50, 700, 550};
    desktop.virtualScreen = Rect{-1280, -200, 1920, 1080};
  }

  // The countdown timer's ticks, one a second, for as long as it runs (at most `ticks`).
  int RunCountdown(int ticks = 100) {
    int ran = 0;
    while (window.countdownInterval > 0 && ran < ticks) {
      EXPECT_EQ(window.countdownInterval, 1000);
      clock.Advance(1000);
      session.CountdownTick();
      ++ran;
    }
    return ran;
  }
  // Starts a session and runs its countdown to the end.
  void StartCapture() {
    session.ToggleCapture();
    RunCountdown();
  }

  FakeDesktop desktop;
  FakeClock clock;
  FrameGrabber grabber{desktop, clock, 1};
  Recording recording;
  FakeWindow window;
  CaptureSession session{window, desktop, grabber, recording};
};

TEST_F(CaptureSessionTest, TimedCaptureFromStartToStop) {
  session.SituationChanged();
  EXPECT_TRUE(desktop.hotKeys.empty()) << "Escape stays with the other programs while idle";
  session.ToggleCapture();
  EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, kVirtualKeyEscape}}));
  EXPECT_EQ(session.State(), CaptureState::kCountdown);
  EXPECT_EQ(window.caption, "Stop capture");
  EXPECT_EQ(RunCountdown(), 5);
  EXPECT_EQ(session.State(), CaptureState::kCapturingTimed);

  EXPECT_EQ(window.caption, "Stop capture");
  EXPECT_EQ(window.log,
            (std::vector<std::string>{"ask to save", "reset", "minimise", "capture icon",
                                      "countdown on", "timers off", "hide notice", "timer on"}));
  EXPECT_EQ(desktop.compositionCalls, std::vector<bool>{false});
  EXPECT_EQ(window.titles, (std::vector<std::string>{"Start capture in 5s", "Start capture in 4s",
                                                     "Start capture in 3s", "Start capture in 2s",
                                                     "Start capture in 1s", "Hit Escape to stop"}));
  ASSERT_EQ(window.notices.size(), 5u);
  EXPECT_EQ(window.notices[0],
            "tesselink|\rStarting capture in\r5 seconds...\r\rPress Escape to stop capture.");
  EXPECT_EQ(window.notices[4],
            "tesselink|\rStarting capture in\r1 seconds...\r\rPress Escape to stop capture.");
  EXPECT_EQ(window.interval, 160);
  // The active window without its shadow.
  EXPECT_EQ(session.CaptureRect(), (Rect{100, 50, 700, 550}));

  for (int i = 0; i < 3; ++i) {
    clock.Advance(160);
    session.CaptureTick();
  }
  window.log.clear();
  window.titles.clear();
  session.ToggleCapture();
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_EQ(window.caption, "Start capture");
  EXPECT_EQ(window.log,
            (std::vector<std::string>{"ask to save", "timers off", "enable edit", "modified",
                                      "edit page", "hide notice", "saved icon", "restore"}));
  EXPECT_EQ(window.titles, std::vector<std::string>{"tesselink"});
  EXPECT_EQ(desktop.compositionCalls, (std::vector<bool>{false, true}));
  ASSERT_EQ(recording.Count(), 3u);
  for (const TScreenshot& frame : recording.Frames()) EXPECT_FALSE(frame.Im.empty());
  EXPECT_EQ(desktop.grabbedAreas.back(), (Rect{100, 50, 700, 550}));
  EXPECT_TRUE(desktop.hotKeys.empty()) << "Escape goes back to the other programs";
}

// Each capture has a spool of its own from its first frame; the session hands it over at the
// end with every frame in it, and a session stopped before any frame leaves none.
TEST_F(CaptureSessionTest, EachCaptureSpoolsItsFramesAndHandsTheSpoolOver) {
  const TempDir folder;
  std::vector<SpoolLease> kept;
  session.SpoolTo(folder.Path(), [&](SpoolLease lease) { kept.push_back(std::move(lease)); });
  StartCapture();
  ASSERT_EQ(session.State(), CaptureState::kCapturingTimed);
  for (int i = 0; i < 3; ++i) {
    clock.Advance(160);
    session.CaptureTick();
  }
  session.ToggleCapture();
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(kept[0].Held());
  const RecoveredRecording spooled = ReadSpool(std::move(kept[0]));
  ASSERT_EQ(spooled.recording.Count(), 3u);
  EXPECT_EQ(spooled.recording.Frames(), recording.Frames());

  // Stopped in its countdown: no frame, no spool.
  session.ToggleCapture();
  session.ToggleCapture();
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2)
      << "only the first capture's journal and pictures";
  EXPECT_TRUE(window.reports.empty());
}

// A spool that cannot go on ends the capture at once, with every frame taken kept (those that
// did not reach the spool in memory) and the reason told. Its writes fail here because of a file
// size limit, as they would on a full disk.
TEST_F(CaptureSessionTest, ASpoolThatStopsEndsTheCaptureWithEveryFrameKept) {
  const TempDir folder;
  std::vector<SpoolLease> kept;
  session.SpoolTo(folder.Path(), [&](SpoolLease lease) { kept.push_back(std::move(lease)); });
  StartCapture();
  for (int i = 0; i < 2; ++i) {
    clock.Advance(160);
    session.CaptureTick();
  }
  grabber.WaitForPictures(recording);  // the two frames are in the spool
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = 1;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int ticks = 0;
  for (; ticks < 20 && session.State() == CaptureState::kCapturingTimed; ++ticks) {
    clock.Advance(160);
    session.CaptureTick();
  }
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(session.State(), CaptureState::kIdle) << "still capturing after " << ticks << " ticks";
  EXPECT_FALSE(window.captureTimerOn);
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_NE(window.reports[0].find("The frames taken until then are kept."), std::string::npos)
      << window.reports[0];
  // The first tick's write (the last frame's duration) fails, before its own frame is taken.
  EXPECT_EQ(ticks, 1);
  ASSERT_EQ(recording.Count(), 2u);
  for (const TScreenshot& frame : recording.Frames()) EXPECT_FALSE(frame.Im.empty());
  // The spool keeps what it holds for a recovery, should the window go before a save.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadSpool(std::move(kept[0])).recording.Count(), 2u);
}

TEST_F(CaptureSessionTest, ASpoolThatCannotBeMadeEndsTheSessionBeforeAnyFrame) {
  const TempDir folder;
  WriteFileText(folder / "taken", "a file where the folder should be");
  session.SpoolTo(folder / "taken", [](SpoolLease) { ADD_FAILURE() << "no spool to keep"; });
  StartCapture();
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_FALSE(window.captureTimerOn);
  EXPECT_TRUE(recording.Empty());
  EXPECT_TRUE(desktop.grabbedAreas.empty());
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_NE(window.reports[0].find("taken"), std::string::npos) << window.reports[0];
  EXPECT_NE(window.reports[0].find("Nothing was recorded."), std::string::npos);
  EXPECT_EQ(window.log.back(), "restore");
}

TEST_F(CaptureSessionTest, StartStopHotKeyDuringTheCountdownEndsTheSessionBeforeAnyFrame) {
  window.settings.disableComposition = false;
  session.ToggleCapture();
  EXPECT_EQ(RunCountdown(2), 2);
  EXPECT_TRUE(session.HotKeyPressed(kStartStopHotKeyId));
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_EQ(window.caption, "Start capture");
  EXPECT_EQ(window.countdownInterval, 0) << "the countdown timer is off";
  session.CountdownTick();  // a tick that was already on its way does nothing
  EXPECT_FALSE(window.captureTimerOn);
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "timer on"), 0);
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "edit page"), 1);
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "enable edit"), 1);
  EXPECT_TRUE(recording.Empty());
  EXPECT_TRUE(desktop.grabbedAreas.empty());
  EXPECT_TRUE(desktop.compositionCalls.empty());  // the box was unchecked throughout
}

TEST_F(CaptureSessionTest, ASessionStoppedAndRestartedDuringItsCountdownCountsFromFiveAgain) {
  session.ToggleCapture();
  RunCountdown(3);
  session.ToggleCapture();
  session.ToggleCapture();
  EXPECT_EQ(session.State(), CaptureState::kCountdown);
  EXPECT_EQ(session.CountdownSecondsLeft(), 5);
  EXPECT_EQ(RunCountdown(), 5);
  EXPECT_EQ(session.State(), CaptureState::kCapturingTimed);
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "timer on"), 1);
}

TEST_F(CaptureSessionTest, CancellingTheSaveQuestionChangesNothing) {
  window.saveAgreed = false;
  session.ToggleCapture();
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_EQ(window.caption, "Start capture");
  EXPECT_EQ(window.log, std::vector<std::string>{"ask to save"});
  EXPECT_TRUE(window.titles.empty());
}

TEST_F(CaptureSessionTest, HotKeyModeMovesTheStartStopKeyOffTheFrameKey) {
  const struct {
    const char* startStop;
    const char* frame;
    const char* startStopAfter;
  } cases[] = {{"F9", "F9", "Escape"},
               {"Escape", "Escape", "F9"},
               {"Escape", "F9", "Escape"},
               {"Space", "F2", "Space"}};
  for (const auto& c : cases) {
    window.settings.hotKeyMode = true;
    window.settings.startStopKey = c.startStop;
    window.settings.frameKey = c.frame;
    session.SituationChanged();
    StartCapture();
    EXPECT_EQ(session.State(), CaptureState::kCapturingByHotkey);
    EXPECT_EQ(window.settings.startStopKey, c.startStopAfter) << c.startStop << c.frame;
    EXPECT_EQ(desktop.hotKeys[kStartStopHotKeyId], KeyNameToVirtualKey(c.startStopAfter));
    EXPECT_EQ(desktop.hotKeys[kFrameHotKeyId], KeyNameToVirtualKey(c.frame));
    EXPECT_EQ(window.titles.back(), std::string("Hit ") + c.frame + " to capture");
    EXPECT_FALSE(window.captureTimerOn);
    session.ToggleCapture();
    EXPECT_EQ(desktop.hotKeys.count(kFrameHotKeyId), 0u);
  }
}

TEST_F(CaptureSessionTest, FrameHotKeyGrabsOnlyWhileCapturingAndRestoringDoesNotStopIt) {
  window.settings.hotKeyMode = true;
  EXPECT_FALSE(session.HotKeyPressed(kFrameHotKeyId));  // idle: passed on
  session.ToggleCapture();
  EXPECT_FALSE(session.HotKeyPressed(kFrameHotKeyId));  // counting down: passed on
  RunCountdown();
  for (int i = 0; i < 3; ++i) {
    clock.Advance(4000);
    EXPECT_TRUE(session.HotKeyPressed(kFrameHotKeyId));
  }
  session.WindowStateChanged(false);  // restored: a hotkey-mode capture goes on
  EXPECT_EQ(session.State(), CaptureState::kCapturingByHotkey);
  EXPECT_TRUE(session.HotKeyPressed(kStartStopHotKeyId));
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  ASSERT_EQ(recording.Count(), 3u);
  for (const TScreenshot& frame : recording.Frames()) EXPECT_EQ(frame.Dur, 360);
}

TEST_F(CaptureSessionTest, RestoringTheWindowEndsATimedCaptureNotACountdown) {
  session.ToggleCapture();
  session.WindowStateChanged(false);
  EXPECT_EQ(session.State(), CaptureState::kCountdown);  // the countdown goes on
  RunCountdown();
  session.WindowStateChanged(true);  // minimised again: nothing
  EXPECT_EQ(session.State(), CaptureState::kCapturingTimed);
  session.WindowStateChanged(false);
  EXPECT_EQ(session.State(), CaptureState::kIdle);
}

TEST_F(CaptureSessionTest, StartStopHotKeyOutsideTheCapturePageOrAsATypingKeyIsPassedOn) {
  window.settings.startStopKey = "F10";
  window.capturePage = false;
  EXPECT_FALSE(session.HotKeyPressed(kStartStopHotKeyId));
  EXPECT_FALSE(session.HotKeyPressed(99));
  window.capturePage = true;
  window.settings.startStopKey = "Escape";
  EXPECT_FALSE(session.HotKeyPressed(kStartStopHotKeyId)) << "Escape does not start a capture";
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_EQ(window.caption, "Start capture") << "untouched";
  EXPECT_TRUE(window.log.empty());
}

TEST_F(CaptureSessionTest, ADialogOfOursTakesEveryKeyAndNoHotkeyActsBehindIt) {
  window.settings.startStopKey = "F10";
  session.SituationChanged();
  EXPECT_EQ(desktop.hotKeys,
            (std::map<int, int>{{kStartStopHotKeyId, KeyNameToVirtualKey("F10")}}));
  EXPECT_EQ(window.hint, "F10 starts a capture from any window and stops it.");
  session.DialogOpenChanged(true);
  EXPECT_TRUE(desktop.hotKeys.empty());
  EXPECT_FALSE(session.HotKeyPressed(kStartStopHotKeyId)) << "a press already on its way";
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  session.DialogOpenChanged(false);
  EXPECT_TRUE(session.HotKeyPressed(kStartStopHotKeyId));
  EXPECT_EQ(session.State(), CaptureState::kCountdown);

  // A key the desktop refuses is not promised: the page and the notice say how to do without.
  session.ToggleCapture();
  session.DialogOpenChanged(true);
  desktop.keysHeldElsewhere.insert(KeyNameToVirtualKey("F10"));  // taken while we let it go
  session.DialogOpenChanged(false);
  EXPECT_NE(window.hint.find("button"), std::string::npos) << window.hint;
  session.ToggleCapture();
  EXPECT_EQ(window.notices.back().find("Press F10"), std::string::npos) << window.notices.back();
  EXPECT_NE(window.notices.back().find("bring this window back"), std::string::npos)
      << window.notices.back();
}

TEST_F(CaptureSessionTest, CaptureRectangleForEachAreaAndWindowState) {
  const struct {
    CaptureSettings::Area area;
    bool noShadows;
    WindowId foreground;
    Rect expected;
  } cases[] = {
      {CaptureSettings::Area::kActiveWindow, true, 7, Rect{100, 50, 700, 550}},
      {CaptureSettings::Area::kActiveWindow, false, 7, Rect{90, 40, 710, 560}},
      {CaptureSettings::Area::kActiveWindow, true, 8, Rect{5, 6, 105, 106}},  // no frame bounds
      {CaptureSettings::Area::kActiveWindow, true, 0, Rect{-1280, -200, 1920, 1080}},
      {CaptureSettings::Area::kActiveWindow, true, 9, Rect{-1280, -200, 1920, 1080}},  // gone
      {CaptureSettings::Area::kEntireDesktop, true, 7, Rect{-1280, -200, 1920, 1080}},
  };
  desktop.windowRects[8] = Rect{5, 6, 105, 106};
  for (const auto& c : cases) {
    window.settings.area = c.area;
    window.settings.noWindowShadows = c.noShadows;
    desktop.foreground = c.foreground;
    StartCapture();
    EXPECT_EQ(session.CaptureRect(), c.expected) << "window " << c.foreground;
    clock.Advance(10);
    session.CaptureTick();
    EXPECT_EQ(desktop.grabbedAreas.back(), c.expected);
    session.ToggleCapture();
  }
}

TEST_F(CaptureSessionTest, ChangingTheStartStopListMovesTheHotKey) {
  session.SituationChanged();
  window.settings.startStopKey = "Pause";
  session.HotkeyChanged();
  EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, kVirtualKeyPause}}));
  session.UnregisterHotKeys();
  EXPECT_TRUE(desktop.hotKeys.empty());
}

// A desktop that asks the user what to share (a Wayland session): the question comes before
// anything else, and a cancel changes nothing.
TEST_F(CaptureSessionTest, TheDesktopsQuestionComesFirstAndACancelledOneChangesNothing) {
  recording.Append(TScreenshot{});  // the recording so far
  window.settings.area = CaptureSettings::Area::kEntireDesktop;
  window.settings.startStopKey = "F9";  // held while idle on the Capture page
  session.SituationChanged();
  desktop.waitsWhilePreparing = 3;
  desktop.prepareAnswers = {PrepareResult::kCancelled};
  std::vector<CaptureState> statesWhileAsked;
  std::vector<std::size_t> keysHeldWhileAsked;
  window.whileWaiting = [&] {
    statesWhileAsked.push_back(session.State());
    keysHeldWhileAsked.push_back(desktop.hotKeys.size());
  };
  session.ToggleCapture();
  EXPECT_EQ(statesWhileAsked, std::vector<CaptureState>(3, CaptureState::kPreparing));
  // The desktop's dialog gets every key, as one of ours would.
  EXPECT_EQ(keysHeldWhileAsked, std::vector<std::size_t>(3, 0u));
  EXPECT_EQ(desktop.prepared, std::vector<CaptureSource>{CaptureSource::kEntireDesktop});
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, KeyNameToVirtualKey("F9")}}));
  EXPECT_EQ(window.caption, "Start capture");
  EXPECT_EQ(window.log, std::vector<std::string>{"ask to save"});
  EXPECT_EQ(recording.Count(), 1u);
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_NE(window.reports[0].find("not shared"), std::string::npos) << window.reports[0];

  // Shared: then the recording is emptied and the countdown runs.
  window.whileWaiting = nullptr;
  window.settings.area = CaptureSettings::Area::kActiveWindow;
  session.ToggleCapture();
  EXPECT_EQ(desktop.prepared.back(), CaptureSource::kActiveWindow);
  EXPECT_EQ(session.State(), CaptureState::kCountdown);
  EXPECT_EQ(window.log, (std::vector<std::string>{"ask to save", "ask to save", "reset", "minimise",
                                                  "capture icon", "countdown on"}));
}

TEST_F(CaptureSessionTest, TheStartStopButtonGivesUpWaitingForTheDesktop) {
  desktop.waitsWhilePreparing = 5;
  window.whileWaiting = [&] { session.ToggleCapture(); };
  session.ToggleCapture();
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_EQ(window.waits, 1);  // the desktop stopped asking at once
  EXPECT_EQ(desktop.endCaptures, 1);
  EXPECT_EQ(window.log, std::vector<std::string>{"ask to save"});
  EXPECT_TRUE(window.reports.empty());
}

// No keys work whichever window is active, and the desktop can end the sharing itself.
TEST_F(CaptureSessionTest, ADesktopWithoutKeysIsStoppedByItsOwnControlAndTheFramesStay) {
  desktop.capabilities.globalHotKeys = false;
  desktop.capabilities.desktopEndsCapture = true;
  session.SituationChanged();
  EXPECT_EQ(window.hint, "") << "no key promised where none works";
  window.settings.hotKeyMode = true;  // impossible here: frames come from the timer
  StartCapture();
  EXPECT_EQ(session.State(), CaptureState::kCapturingTimed);
  EXPECT_TRUE(window.captureTimerOn);
  EXPECT_EQ(desktop.hotKeys.count(kFrameHotKeyId), 0u);
  EXPECT_EQ(window.notices[0],
            "tesselink|\rStarting capture in\r5 seconds...\r\rTo stop capture, bring this window "
            "back or stop the screen sharing from the desktop's own indicator.");
  EXPECT_EQ(window.titles.back(), "Capturing: bring this window back to stop");
  for (int i = 0; i < 3; ++i) {
    clock.Advance(160);
    session.CaptureTick();
  }
  desktop.ended = "The desktop stopped sharing the screen";
  clock.Advance(160);
  session.CaptureTick();
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_FALSE(window.captureTimerOn);
  ASSERT_EQ(recording.Count(), 3u);
  for (const TScreenshot& frame : recording.Frames()) EXPECT_FALSE(frame.Im.empty());
  EXPECT_EQ(desktop.endCaptures, 1);
  EXPECT_EQ(window.reports, std::vector<std::string>{"The desktop stopped sharing the screen. "
                                                     "The frames taken until then are kept."});
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "edit page"), 1);

  // Ended during the countdown: no frame, the same kind of report.
  desktop.ended.reset();
  window.reports.clear();
  const std::size_t grabs = desktop.grabbedAreas.size();
  session.ToggleCapture();
  RunCountdown(2);
  desktop.ended = "The desktop ended the screen-cast stream";
  RunCountdown();
  EXPECT_EQ(session.State(), CaptureState::kIdle);
  EXPECT_FALSE(window.captureTimerOn);
  EXPECT_EQ(desktop.grabbedAreas.size(), grabs);
  EXPECT_EQ(window.reports.size(), 1u);
}

// On a desktop that sends a picture only when the screen changed, the latest picture when the
// countdown ends may still show the notice, or the compositor's animation of its going, and the
// screen without it may never be sent by itself: the first frame waits until the notice may be
// gone, asks the desktop for a picture of the screen as it is then, and takes that picture; a
// desktop that sends none is not waited for longer than a second.
TEST_F(CaptureSessionTest, TheFirstFrameIsAFreshPictureAskedForOnceTheNoticeHasGone) {
  window.settings.intervalMilliseconds = 100;
  auto tick = [&] {
    clock.Advance(100);
    session.CaptureTick();
  };
  auto ticksToFirstFrame = [&] {
    const std::size_t before = recording.Count();
    int ticks = 0;
    while (recording.Count() == before && ticks < 100) {
      tick();
      ++ticks;
    }
    return ticks;
  };
  desktop.pictureSerial = 7;  // the latest picture, taken while the notice showed
  desktop.whenFreshPictureRequested = [&] {
    window.log.push_back("fresh picture");
    EXPECT_TRUE(desktop.grabbedAreas.empty()) << "asked for after a frame was taken";
    desktop.pictureSerial = 9;
  };
  StartCapture();
  tick();
  desktop.pictureSerial = 8;  // the notice fading away
  EXPECT_EQ(ticksToFirstFrame(), 4) << "500 ms for the notice to go, then the fresh picture";
  EXPECT_EQ(desktop.freshPictureRequests, 1);
  const auto at = [&](const std::string& entry) {
    return std::find(window.log.begin(), window.log.end(), entry) - window.log.begin();
  };
  EXPECT_LT(at("hide notice"), at("fresh picture"));
  tick();
  tick();
  EXPECT_EQ(recording.Count(), 3u) << "then a frame at every tick, new picture or not";
  EXPECT_EQ(desktop.freshPictureRequests, 1) << "asked for once a session";
  session.ToggleCapture();

  desktop.whenFreshPictureRequested = [] {};  // a desktop that sends nothing
  StartCapture();
  EXPECT_EQ(ticksToFirstFrame(), 15) << "five ticks for the notice, ten for the fresh picture";
  EXPECT_EQ(desktop.freshPictureRequests, 2);
  session.ToggleCapture();

  // Without serials every grab reads the screen: no tick waits, nothing is asked for.
  desktop.pictureSerial.reset();
  StartCapture();
  EXPECT_EQ(ticksToFirstFrame(), 1);
  EXPECT_EQ(desktop.freshPictureRequests, 2);
}

}  // namespace
}  // namespace tesselink
