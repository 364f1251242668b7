// tesselink-cli record under a private Xvfb: timed, by hotkeys, on Ctrl-C, and its errors.

#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "capture/x11/x_input.hpp"
#include "capture/x11/x_session.hpp"
#include "support/cli_runner.hpp"

namespace tesselink::testing {
namespace {

class RecordCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (XvfbAvailable()) session_ = std::make_unique<XSession>(XSession::Options{640, 400, false});
  }
  static void TearDownTestSuite() { session_.reset(); }
  void SetUp() override {
    if (!session_) GTEST_SKIP() << "Xvfb is not installed";
  }

  std::string Display() const { return "DISPLAY=" + session_->Name(); }

  // Runs the command in the background, taps `keys` once it is recording, and waits for it.
  CommandResult RecordWhileTapping(const std::string& arguments,
                                   const std::vector<unsigned long>& keys) {
    auto run = std::async(std::launch::async, [&] { return RunCli(arguments, Display()); });
    // The tool records once it holds its keys, which it grabs one after another: wait until
    // none of them can be grabbed here, or a first press may come before its key is held.
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (const unsigned long key : keys) {
            if (!HeldByAnotherClient(key)) return false;
          }
          return true;
        },
        20.0));
    for (const unsigned long key : keys) {
      TapKey(session_->Display(), key);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "record did not stop";
    }
    return run.get();
  }

  // Whether another client has grabbed the key (without modifiers) on the root window.
  bool HeldByAnotherClient(unsigned long keysym) const {
    ::Display* display = session_->Display();
    const KeyCode key = XKeysymToKeycode(display, keysym);
    XSync(display, False);
    static bool refused;
    refused = false;
    const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) {
      refused = true;
      return 0;
    });
    XGrabKey(display, key, 0, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    if (!refused) XUngrabKey(display, key, 0, DefaultRootWindow(display));
    XSync(display, False);
    XSetErrorHandler(previous);
    return refused;
  }

  static nlohmann::json Manifest(const TempDir& dir, const std::string& folder) {
    return nlohmann::json::parse(ReadFileText(dir / folder / "manifest.json"));
  }

  static std::unique_ptr<XSession> session_;
};

std::unique_ptr<XSession> RecordCommandTest::session_;

TEST_F(RecordCommandTest, TimedRecordingGivesAProjectThatGenerates) {
  TempDir dir;
  const auto clip = dir / "clip.tln";
  const CommandResult record =
      RunCli("record --seconds 1 --interval 50 -o " + QuotePath(clip), Display());
  ASSERT_EQ(record.exitCode, 0) << record.err;
  EXPECT_NE(record.out.find("frames of 640 x 400"), std::string::npos) << record.out;

  const CommandResult info = RunCli("info " + QuotePath(clip));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Picture size: 640 x 400"), std::string::npos) << info.out;
  const CommandResult generate =
      RunCli("generate " + QuotePath(clip) + " -o " + QuotePath(dir / "clip.html") + " --quiet");
  ASSERT_EQ(generate.exitCode, 0) << generate.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "clip-AllInOnePage.html"));
}

TEST_F(RecordCommandTest, FrameHotKeyTakesFramesAndTheStopKeyEnds) {
  TempDir dir;
  MovePointer(session_->Display(), 100, 120);
  const CommandResult record = RecordWhileTapping(
      "record --frame-hotkey F9 --hotkey F8 --area 10,20,300x200 -o " + QuotePath(dir / "keys"),
      {XK_F9, XK_F9, XK_F9, XK_F8});
  ASSERT_EQ(record.exitCode, 0) << record.err;
  const auto manifest = Manifest(dir, "keys");
  ASSERT_EQ(manifest["frames"].size(), 3u);
  for (const auto& frame : manifest["frames"]) {
    EXPECT_EQ(frame["duration"], 360);          // frames by key keep their start duration
    EXPECT_EQ(frame["cursor"]["x"], 100 - 10);  // the hot spot, in area coordinates
    EXPECT_EQ(frame["cursor"]["y"], 120 - 20);
  }
}

TEST_F(RecordCommandTest, CtrlCEndsTheRecordingAndKeepsTheFrames) {
  TempDir dir;
  const std::filesystem::path pidFile = dir / "record.pid";
  // The shell writes the tool's process id and passes on its exit status. The interrupt is
  // sent once the tool holds its stop key (it records from then on), so a slow start cannot
  // make it come before the recording began.
  auto run = std::async(std::launch::async, [&] {
    return RunCommand("{ " + Display() + " " + ShellQuote(TESSELINK_CLI_PATH) +
                      " record --interval 100 -o " + QuotePath(dir / "interrupted") +
                      " & echo $! > " + QuotePath(pidFile) + "; wait $!; }");
  });
  ASSERT_TRUE(WaitUntil([&] { return HeldByAnotherClient(XK_Escape); }, 20.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const pid_t pid = std::stoi(ReadFileText(pidFile));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const CommandResult record = run.get();
  ASSERT_EQ(record.exitCode, 0) << record.err;
  const auto frames = Manifest(dir, "interrupted")["frames"];
  ASSERT_GE(frames.size(), 2u);
  // Timed frames last about one interval; the last keeps its start duration.
  EXPECT_GE(frames[0]["duration"].get<int>(), 100);
  EXPECT_LT(frames[0]["duration"].get<int>(), 400);
  EXPECT_EQ(frames.back()["duration"], 360);
}

TEST_F(RecordCommandTest, BadOptionsAndMissingDisplaysAreExplained) {
  const struct {
    const char* arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"record --seconds 2 --hotkey F8 -o x.tln", 2, "either --seconds or --hotkey"},
      {"record --hotkey F13 -o x.tln", 2, "--hotkey \"F13\" is not a key"},
      {"record --area 10,10,0x5 -o x.tln", 2, "is empty"},
      {"record --area left -o x.tln", 2, "is not window, desktop or X,Y,WxH"},
      {"record --interval 0 -o x.tln", 2, "--interval"},
      {"record --frame-hotkey F9 --interval 50 -o x.tln", 2, "no effect with --frame-hotkey"},
      {"record --seconds 1", 2, "the output (-o PATH) is missing"},
  };
  for (const auto& c : cases) {
    const CommandResult result = RunCli(c.arguments, Display());
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
  }
  const CommandResult noDisplay = RunCli("record --seconds 1 -o x.tln", "DISPLAY=:9999");
  EXPECT_EQ(noDisplay.exitCode, 1);
  EXPECT_NE(noDisplay.err.find("Cannot open the X display :9999"), std::string::npos)
      << noDisplay.err;
  // Told to record X11 in a Wayland session whose only X server, if any, is Xwayland.
  const CommandResult wayland =
      RunCli("record --seconds 1 -o x.tln",
             "DISPLAY= XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 TESSELINK_CAPTURE=x11");
  EXPECT_EQ(wayland.exitCode, 1);
  EXPECT_NE(wayland.err.find("this is a Wayland session"), std::string::npos) << wayland.err;
}

}  // namespace
}  // namespace tesselink::testing
