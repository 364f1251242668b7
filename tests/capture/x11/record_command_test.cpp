// tesselink-cli record under a private Xvfb: timed, by hotkeys, on Ctrl-C, and its errors.

#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "capture/x11/x_input.hpp"
#include "capture/x11/x_session.hpp"
#include "support/cli_runner.hpp"

namespace tesselink {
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

  // The display, and a state folder of the test's own, where the spools go.
  std::string Display() const {
    return "DISPLAY=" + session_->Name() + " XDG_STATE_HOME=" + QuotePath(state_ / "state");
  }
  std::filesystem::path Spools() const { return state_ / "state" / "tesselink" / "recordings"; }
  // The interrupted recordings that recover --list shows, by id.
  std::vector<std::string> InterruptedIds() const {
    const CommandResult list = RunCli("recover --list", Display());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    std::vector<std::string> ids;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("No interrupted recording", 0) != 0)
        ids.push_back(line.substr(0, line.find(' ')));
    }
    return ids;
  }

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
    return HeldByAnotherClient(session_->Display(), keysym);
  }
  static bool HeldByAnotherClient(::Display* display, unsigned long keysym) {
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

  // The bytes of frame pictures in the spools: more than none once a recording takes frames.
  std::uintmax_t SpooledPictureBytes() const {
    std::error_code error;
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Spools(), error)) {
      if (entry.path().extension() == ".pictures") bytes += entry.file_size(error);
    }
    return bytes;
  }

  static nlohmann::json Manifest(const TempDir& dir, const std::string& folder) {
    return nlohmann::json::parse(ReadFileText(dir / folder / "manifest.json"));
  }

  static std::unique_ptr<XSession> session_;
  TempDir state_;
};

std::unique_ptr<XSession> RecordCommandTest::session_;

TEST_F(RecordCommandTest, TimedRecordingGivesAProjectThatGenerates) {
  TempDir dir;
  const auto clip = dir / "clip.tln";
  const CommandResult record =
      RunCli("record --seconds 1 --interval 50 -o " + QuotePath(clip), Display());
  ASSERT_EQ(record.exitCode, 0) << record.err;
  EXPECT_NE(record.out.find("frames of 640 x 400"), std::string::npos) << record.out;
  // The frames went through a spool, which goes once they are saved.
  EXPECT_TRUE(std::filesystem::is_directory(Spools()));
  EXPECT_TRUE(std::filesystem::is_empty(Spools()));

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

// Starts the tool in the background; `pidFile` gets its process id. Gives the exit status and
// what it printed once it ends.
std::future<CommandResult> StartInBackground(const std::string& environment,
                                             const std::string& arguments,
                                             const std::filesystem::path& pidFile) {
  return std::async(std::launch::async, [=] {
    // A shell starts a background job with Ctrl-C ignored, which the tool leaves ignored; env
    // gives it back, as a job in the terminal's foreground has it.
    return RunCommand("{ " + environment + " env --default-signal=INT " +
                      ShellQuote(TESSELINK_CLI_PATH) + " " + arguments + " & echo $! > " +
                      QuotePath(pidFile) + "; wait $!; }");
  });
}

// Kills a tool started by StartInBackground that still runs when the test leaves (a check
// failed on the way): the future's end waits for the tool, which would otherwise record on
// and hang the test. Declare it after the future.
class KillOnExit {
 public:
  KillOnExit(std::future<CommandResult>& run, std::filesystem::path pidFile)
      : run_(run), pidFile_(std::move(pidFile)) {}
  KillOnExit(const KillOnExit&) = delete;
  KillOnExit& operator=(const KillOnExit&) = delete;
  ~KillOnExit() {
    if (!run_.valid() || run_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      return;
    try {
      ::kill(std::stoi(ReadFileText(pidFile_)), SIGKILL);
    } catch (const std::exception&) {
      // No process id written: the shell never started the tool.
    }
  }

 private:
  std::future<CommandResult>& run_;
  std::filesystem::path pidFile_;
};

// Every way a recording ends but SIGKILL writes what was captured: Ctrl-C, a kill, a terminal
// closing (SIGHUP); the message says why it ended when it was not the user's own stop.
TEST_F(RecordCommandTest, StopSignalsEndTheRecordingAndKeepTheFrames) {
  const struct {
    int signal;
    const char* message;
  } cases[] = {{SIGINT, ""},
               {SIGTERM, "recording ended: stopped by SIGTERM"},
               {SIGHUP, "recording ended: stopped by SIGHUP (the terminal or the session closed)"}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::filesystem::path pidFile = dir / "record.pid";
    // The signal is sent once frames are spooled, so a slow start cannot make it come before
    // the recording began. (Probing the stop key with a grab of our own could take the key
    // from the tool while it grabs it.)
    auto run =
        StartInBackground(Display(), "record --interval 100 -o " + QuotePath(dir / "rec"), pidFile);
    const KillOnExit stopper(run, pidFile);
    ASSERT_TRUE(WaitUntil([&] { return SpooledPictureBytes() > 0; }, 20.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(::kill(std::stoi(ReadFileText(pidFile)), c.signal), 0);
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const CommandResult record = run.get();
    ASSERT_EQ(record.exitCode, 0) << c.signal << ": " << record.err;
    EXPECT_NE(record.err.find(c.message), std::string::npos) << record.err;
    const auto frames = Manifest(dir, "rec")["frames"];
    ASSERT_GE(frames.size(), 2u);
    // Timed frames last about one interval; the last keeps its start duration.
    EXPECT_GE(frames[0]["duration"].get<int>(), 100);
    EXPECT_LT(frames[0]["duration"].get<int>(), 400);
    EXPECT_EQ(frames.back()["duration"], 360);
    EXPECT_TRUE(std::filesystem::exists(dir / "rec" / frames.back()["image"].get<std::string>()));
  }
}

// The X server going away (the session ends) ends the recording like a stop: Xlib would end
// the program at once, and every frame would be lost.
TEST_F(RecordCommandTest, TheDisplayGoingAwayKeepsTheFrames) {
  XSession ending(XSession::Options{320, 200, false});
  TempDir dir;
  auto run = StartInBackground(
      "DISPLAY=" + ending.Name() + " XDG_STATE_HOME=" + QuotePath(state_ / "state"),
      "record --interval 50 -o " + QuotePath(dir / "rec"), dir / "pid");
  const KillOnExit stopper(run, dir / "pid");
  ASSERT_TRUE(WaitUntil([&] { return SpooledPictureBytes() > 0; }, 20.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ending.EndServer();
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const CommandResult record = run.get();
  ASSERT_EQ(record.exitCode, 0) << record.err;
  EXPECT_NE(record.err.find("recording ended: The X display " + ending.Name() + " went away"),
            std::string::npos)
      << record.err;
  const auto frames = Manifest(dir, "rec")["frames"];
  ASSERT_GE(frames.size(), 2u);
  for (const auto& frame : frames) {
    EXPECT_TRUE(std::filesystem::exists(dir / "rec" / frame["image"].get<std::string>()));
  }
}

// An output that cannot be written is refused before the first frame, not after the
// recording: the stop key is never grabbed (the old order would wait for it until the timeout).
TEST_F(RecordCommandTest, OutputsAreCheckedBeforeTheFirstFrame) {
  TempDir dir;
  WriteFileText(dir / "locked.tln", "older project");
  std::filesystem::permissions(dir / "locked.tln", std::filesystem::perms::owner_read);
  std::filesystem::create_directory(dir / "folder.tln");
  WriteFileText(dir / "file", "a file");
  std::filesystem::create_directory(dir / "mine");
  WriteFileText(dir / "mine" / "notes.txt", "mine");
  const struct {
    std::filesystem::path output;
    int exitCode;
    std::string message;
  } cases[] = {
      {dir / "clip.gif", 2,
       "record writes a project file (a name ending with .tln) or a folder of PNG files and "
       "manifest.json (a name without extension), not .gif files"},
      {dir / "locked.tln", 1, "the file is read-only"},
      {dir / "folder.tln", 1, "it is a folder"},
      {dir / "file" / "clip.tln", 1, (dir / "file").string()},
      {dir / "mine", 1, "the folder holds notes.txt"},
      {dir / (std::string(252, 'r') + ".tln"), 1, "the name is 256 bytes long"},
  };
  for (const auto& c : cases) {
    const CommandResult result =
        RunCommand(Display() + " timeout 20 " + ShellQuote(TESSELINK_CLI_PATH) +
                   " record --hotkey F8 -o " + QuotePath(c.output));
    EXPECT_EQ(result.exitCode, c.exitCode) << c.output;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.output << ": " << result.err;
  }
  EXPECT_EQ(ReadFileText(dir / "locked.tln"), "older project");
  EXPECT_EQ(ReadFileText(dir / "mine" / "notes.txt"), "mine");
}

// When writing fails at the end all the same (the name was taken meanwhile, a full disk), the
// frames stay in the spool, and the message says how to write them out.
TEST_F(RecordCommandTest, AFailedWriteKeepsTheFramesWhereTheMessageSays) {
  TempDir dir;
  auto run = std::async(std::launch::async, [&] {
    return RunCli("record --hotkey F8 --interval 100 -o " + QuotePath(dir / "clip.tln"), Display());
  });
  // Frames are spooled once the tool holds its stop key.
  ASSERT_TRUE(WaitUntil([&] { return SpooledPictureBytes() > 0; }, 20.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::filesystem::create_directory(dir / "clip.tln");
  TapKey(session_->Display(), XK_F8);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const CommandResult record = run.get();
  EXPECT_EQ(record.exitCode, 1);
  EXPECT_NE(record.err.find("it is a folder"), std::string::npos) << record.err;
  const std::vector<std::string> ids = InterruptedIds();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_NE(record.err.find("are kept: 'tesselink-cli recover " + ids[0] + " -o OUT'"),
            std::string::npos)
      << record.err;
  const CommandResult recover =
      RunCli("recover " + ids[0] + " -o " + QuotePath(dir / "kept.tln"), Display());
  ASSERT_EQ(recover.exitCode, 0) << recover.err;
  const CommandResult info = RunCli("info " + QuotePath(dir / "kept.tln"));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Picture size: 640 x 400"), std::string::npos) << info.out;
  EXPECT_TRUE(InterruptedIds().empty());
}

// SIGKILL cannot be caught: the spool is what keeps the frames. Killed early, midway and later,
// the recording comes back with every frame whole, its duration and its cursor.
TEST_F(RecordCommandTest, AKilledRecordingIsRecoveredFromItsSpool) {
  MovePointer(session_->Display(), 210, 130);
  for (const int moment : {300, 900, 1600}) {
    TempDir dir;
    auto run = StartInBackground(Display(), "record --interval 100 -o " + QuotePath(dir / "lost"),
                                 dir / "pid");
    const KillOnExit stopper(run, dir / "pid");
    ASSERT_TRUE(WaitUntil([&] { return SpooledPictureBytes() > 0; }, 20.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(moment));
    ASSERT_EQ(::kill(std::stoi(ReadFileText(dir / "pid")), SIGKILL), 0);
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(run.get().exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "lost"));

    const std::vector<std::string> ids = InterruptedIds();
    ASSERT_EQ(ids.size(), 1u) << moment;
    const CommandResult recover =
        RunCli("recover " + ids[0] + " -o " + QuotePath(dir / "back"), Display());
    ASSERT_EQ(recover.exitCode, 0) << recover.err;
    const auto frames = Manifest(dir, "back")["frames"];
    ASSERT_GE(frames.size(), static_cast<std::size_t>(moment / 300)) << moment;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto& frame = frames[i];
      EXPECT_EQ(frame["cursor"]["x"], 210);
      EXPECT_EQ(frame["cursor"]["y"], 130);
      EXPECT_TRUE(std::filesystem::exists(dir / "back" / frame["image"].get<std::string>()));
      // Every frame but the last has the time until the next one; the last may have it too,
      // when the kill came between its new duration and the next frame.
      const int duration = frame["duration"].get<int>();
      if (i + 1 < frames.size()) {
        EXPECT_GE(duration, 90) << moment << " frame " << i;
        EXPECT_LT(duration, 1000) << moment << " frame " << i;
      }
    }
    EXPECT_TRUE(InterruptedIds().empty());
  }
}

// A disk running short during a capture stops it before it fills up, with every frame kept; a
// disk short already is refused before the first frame. The spools are on a small tmpfs of a
// mount namespace of their own.
TEST_F(RecordCommandTest, AShortDiskStopsTheCaptureWithTheFramesKept) {
  TempDir dir;
  std::filesystem::create_directory(dir / "state");
  // The tmpfs takes 32 MiB, of which a capture leaves 16 MiB free: filling it up to 8 MiB
  // free and a little more makes the next frame's check fail.
  const std::string script = R"(
    mount -t tmpfs -o size=32m tmpfs "$STATE" || exit 77
    "$CLI" record --interval 50 --seconds 60 -o "$OUT/during" & pid=$!
    sleep 1.5
    free=$(df --output=avail -B1 "$STATE" | tail -n 1)
    head -c $((free - 8 * 1024 * 1024 - 512 * 1024)) /dev/zero > "$STATE/filler"
    wait $pid; echo "during=$?"
    "$CLI" record --seconds 1 -o "$OUT/before"; echo "before=$?"
    rm "$STATE/filler"
    ls -A "$STATE/tesselink/recordings"
  )";
  const CommandResult result = RunCommand(
      Display() + " STATE=" + QuotePath(dir / "state") + " OUT=" + QuotePath(dir.Path()) +
      " CLI=" + ShellQuote(TESSELINK_CLI_PATH) + " XDG_STATE_HOME=" + QuotePath(dir / "state") +
      " unshare --user --map-root-user --mount sh -c " + ShellQuote(script));
  if (result.exitCode == 77 || result.err.find("unshare: ") != std::string::npos) {
    GTEST_SKIP() << "no mount namespace for a tmpfs here: " << result.err;
  }
  EXPECT_NE(result.out.find("during=0"), std::string::npos) << result.out << result.err;
  EXPECT_NE(result.err.find("recording ended: The disk that holds the recording"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(" MiB free; a capture needs 16.0 MiB left"), std::string::npos)
      << result.err;
  const auto frames = Manifest(dir, "during")["frames"];
  ASSERT_GE(frames.size(), 2u);
  for (const auto& frame : frames) {
    EXPECT_TRUE(std::filesystem::exists(dir / "during" / frame["image"].get<std::string>()));
  }
  EXPECT_NE(result.out.find("before=1"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "before"));
  // Both spools went: one saved, one never started.
  EXPECT_EQ(result.out.substr(result.out.find("before=1") + 8), "\n") << result.out;
}

// A key that another program holds is never promised: the stop key's absence is told (Ctrl-C
// still stops), and a frame key that cannot take frames is refused before recording.
TEST_F(RecordCommandTest, KeysHeldByAnotherProgramAreNotPromised) {
  ::Display* other = session_->Display();
  const KeyCode f8 = XKeysymToKeycode(other, XK_F8);
  XGrabKey(other, f8, 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  TempDir dir;
  // One Ctrl-C once frames are being taken (the stop key cannot tell when that is: it is held
  // here). timeout would send its signal twice, to the tool and to its process group, and a
  // second Ctrl-C rightly ends the tool at once.
  auto run = StartInBackground(
      Display(), "record --hotkey F8 --interval 100 -o " + QuotePath(dir / "held"), dir / "pid");
  const bool recording = WaitUntil([&] { return SpooledPictureBytes() > 0; }, 20.0);
  const pid_t pid = std::stoi(ReadFileText(dir / "pid"));
  ::kill(pid, recording ? SIGINT : SIGKILL);
  const bool ended = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!ended) ::kill(pid, SIGKILL);
  const CommandResult stopKey = run.get();
  const CommandResult frameKey =
      RunCommand(Display() + " timeout 20 " + ShellQuote(TESSELINK_CLI_PATH) +
                 " record --frame-hotkey F8 -o " + QuotePath(dir / "k"));
  XUngrabKey(other, f8, 0, DefaultRootWindow(other));
  XSync(other, False);

  ASSERT_TRUE(recording) << "no frame was spooled";
  ASSERT_TRUE(ended) << "record did not stop on Ctrl-C";
  EXPECT_EQ(stopKey.exitCode, 0) << stopKey.err;
  EXPECT_NE(stopKey.err.find("F8 is held by another program, so it cannot stop the recording; "
                             "stop with Ctrl-C"),
            std::string::npos)
      << stopKey.err;
  EXPECT_FALSE(Manifest(dir, "held")["frames"].empty());
  EXPECT_EQ(frameKey.exitCode, 1);
  EXPECT_NE(frameKey.err.find("F8 is held by another program, so it cannot take frames"),
            std::string::npos)
      << frameKey.err;
}

// --delay counts down on the terminal, saying how to stop; the stop key during the countdown
// ends the command without recording.
TEST_F(RecordCommandTest, DelayCountsDownAndItsStopRecordsNothing) {
  TempDir dir;
  const std::string command = Display() + " " + ShellQuote(TESSELINK_CLI_PATH) +
                              " record --delay 1 --seconds 1 -o " + QuotePath(dir / "d.tln");
  const CommandResult counted = RunCommand("script -qec " + ShellQuote(command) + " /dev/null");
  ASSERT_EQ(counted.exitCode, 0) << counted.out;
  EXPECT_NE(counted.out.find("Recording in 1 s; stop with Ctrl-C"), std::string::npos)
      << counted.out;
  EXPECT_NE(counted.out.find("Recorded "), std::string::npos) << counted.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "d.tln"));

  const CommandResult stopped =
      RecordWhileTapping("record --delay 60 -o " + QuotePath(dir / "none"), {XK_Escape});
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_NE(stopped.err.find("Stopped before the recording began; nothing was written"),
            std::string::npos)
      << stopped.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));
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
      {"record --delay soon -o x.tln", 2, "--delay takes a whole number"},
      // What is recorded must read back: frames beyond the picture limits are refused where
      // the recording starts.
      {"record --seconds 1 --area 0,0,40000x10 -o x.tln", 1,
       "The area 40000 x 10 is too large to record: a frame is at most 32768 pixels a side"},
      {"record --seconds 1 --area 0,0,10000x9000 -o x.tln", 1,
       "more than the 256 MiB a frame picture may have; record a smaller area"},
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
}  // namespace tesselink
