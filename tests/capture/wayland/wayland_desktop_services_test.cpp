#include "capture/wayland/wayland_desktop_services.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <thread>

#include "capture/cursor_classifier.hpp"
#include "capture/frame_grabber.hpp"
#include "capture/steady_clock.hpp"
#include "capture/wayland/gnome_session.hpp"
#include "model/png_codec.hpp"
#include "model/recording.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

using namespace std::chrono_literals;

using Answer = GnomeSession::DialogAnswer;

// The frame's picture, decoded.
PixelImage FramePicture(const Recording& frames, std::size_t index) {
  return DecodePng(frames[index].Im.Span());
}

class WaylandCaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (GnomeSessionAvailable()) session_ = std::make_unique<GnomeSession>();
  }
  static void TearDownTestSuite() { session_.reset(); }
  void SetUp() override {
    if (!session_) GTEST_SKIP() << "mutter, PipeWire or the desktop portal is not installed";
  }

  // A capture that is ready: shared through the dialog when no earlier test kept the token.
  static void PrepareShared(DesktopServices& services) {
    ASSERT_EQ(
        session_->PrepareAnswering(
            services, RestoreTokens().Load("monitor").empty() ? Answer::kShare : Answer::kNone),
        PrepareResult::kReady);
  }

  // Moves the pointer and waits until the stream's cursor metadata has caught up with it: its
  // place, and the shape the program under it sets once the pointer has entered.
  static void PointTo(DesktopServices& services, const SystemCursorSet& shapes, int x, int y,
                      const std::string& type) {
    session_->MovePointer(x, y);
    EXPECT_TRUE(WaitFor(
        [&] {
          const ScreenPoint at = services.CursorPosition();
          return at.x == x && at.y == y &&
                 CursorTypeName(services.CursorInformation(), shapes) == type;
        },
        10s))
        << "the cursor did not become " << type << " at " << x << "," << y;
  }

  static std::unique_ptr<GnomeSession> session_;
};

std::unique_ptr<GnomeSession> WaylandCaptureTest::session_;

// The steady clock, remembering each time it was read: the grabber reads it once per grab.
struct ReadingsClock final : SteadyClock {
  std::vector<TimePoint> readings;
  TimePoint Now() override { return readings.emplace_back(std::chrono::steady_clock::now()); }
};

TEST_F(WaylandCaptureTest, TheFirstCaptureAsksTheNextDoesNotAndCancelRecordsNothing) {
  const RestoreTokens tokens;
  const std::filesystem::path token = tokens.Folder() / "screen-cast-monitor.token";
  ASSERT_EQ(tokens.Folder(), session_->ConfigFolder() / "tesselink");
  // A token the desktop does not know (revoked, or from another session) asks again.
  tokens.Save("monitor", "stale-0f3c9a");
  WaylandDesktopServices services;

  EXPECT_EQ(session_->PrepareAnswering(services, Answer::kCancel), PrepareResult::kCancelled);
  EXPECT_EQ(services.CaptureEnded(), std::nullopt);

  ASSERT_EQ(session_->PrepareAnswering(services, Answer::kShare), PrepareResult::kReady);
  EXPECT_EQ(services.VirtualScreen(), (Rect{0, 0, 1280, 720}));
  EXPECT_TRUE(services.Capabilities().cursorAsData);
  EXPECT_NE(tokens.Load("monitor"), "");
  EXPECT_NE(tokens.Load("monitor"), "stale-0f3c9a");
  struct stat status {};
  ASSERT_EQ(stat(token.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);  // a grant to record the screen is the user's secret
  services.EndCapture();

  // The remembered choice: ready without a dialog, in a new program as in this one.
  WaylandDesktopServices later;
  EXPECT_EQ(session_->PrepareAnswering(later, Answer::kNone), PrepareResult::kReady);
  EXPECT_FALSE(session_->ShareDialogShown());
  EXPECT_EQ(later.VirtualScreen(), (Rect{0, 0, 1280, 720}));
}

TEST_F(WaylandCaptureTest, FramesHoldTheScreenAndTheCursorWhereAndAsItWas) {
  WaylandDesktopServices services;
  PrepareShared(services);
  ReadingsClock clock;
  FrameGrabber grabber(services, clock);
  const SystemCursorSet shapes = services.LoadSystemCursors();
  grabber.SetSystemCursors(shapes);
  const Rect desktop = services.VirtualScreen();
  Recording frames;

  // Over the bare desktop: the arrow, and the compositor's own picture of that moment.
  PointTo(services, shapes, 200, 150, "Arrow");
  ASSERT_TRUE(grabber.GrabFrame(frames, desktop, false, GrabTrigger::kFrameHotKey));
  const PixelImage compositor = session_->MonitorImage();
  grabber.WaitForPictures(frames);
  EXPECT_EQ(frames[0].CurX, 200 - 32);
  EXPECT_EQ(frames[0].CurY, 150 - 32);
  EXPECT_EQ(frames[0].CurType, "Arrow");
  EXPECT_TRUE(FramePicture(frames, 0) == compositor);

  // Over a GTK program: its text gives the I-beam, its list the arrow.
  session_->Launch("gtk3-demo");
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto picture = session_->MonitorPicture();
        return PixelOf(*picture, 760, 400).r == 255 && PixelOf(*picture, 760, 400).b == 255;
      },
      30s))
      << "gtk3-demo did not show its window";
  std::this_thread::sleep_for(500ms);
  PointTo(services, shapes, 760, 400, "Select");
  ASSERT_TRUE(grabber.GrabFrame(frames, desktop, false, GrabTrigger::kFrameHotKey));
  EXPECT_EQ(frames[1].CurType, "Select");
  EXPECT_EQ(frames[1].CurX, 760 - 32);
  PointTo(services, shapes, 360, 300, "Arrow");
  ASSERT_TRUE(grabber.GrabFrame(frames, desktop, false, GrabTrigger::kFrameHotKey));
  EXPECT_EQ(frames[2].CurType, "Arrow");
  EXPECT_EQ(frames[2].CurY, 300 - 32);

  // A still screen sends nothing, yet every tick gives a frame, repeating the last picture
  // without reading it again; each lasts from its grab to the next. (A tick that wakes late
  // shortens the frame after it: the durations follow the grabs, and together they keep the
  // recording's length.)
  const std::size_t before = frames.Count();
  const std::size_t repeatedBefore = grabber.Statistics().repeatedPictures;
  const std::size_t firstReading = clock.readings.size();
  auto tick = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) {
    tick = std::max(tick, std::chrono::steady_clock::now());
    std::this_thread::sleep_until(tick);
    EXPECT_TRUE(grabber.GrabFrame(frames, desktop, false, GrabTrigger::kCaptureTimer));
    tick += 100ms;
  }
  grabber.WaitForPictures(frames);
  ASSERT_EQ(frames.Count(), before + 8);
  ASSERT_EQ(clock.readings.size(), firstReading + 8);
  std::int64_t total = 0;
  for (std::size_t i = before; i + 1 < frames.Count(); ++i) {
    const auto grab = clock.readings[firstReading + (i - before)];
    const auto next = clock.readings[firstReading + (i - before) + 1];
    EXPECT_EQ(frames[i].Dur,
              std::chrono::duration_cast<std::chrono::milliseconds>(next - grab).count())
        << i;
    EXPECT_EQ(frames[i].CurX, 360 - 32) << i;
    total += frames[i].Dur;
  }
  EXPECT_GE(total, 7 * 100 - 10);  // whole milliseconds, rounded down seven times
  EXPECT_GT(grabber.Statistics().repeatedPictures, repeatedBefore);
  EXPECT_TRUE(FramePicture(frames, frames.Count() - 1) == session_->MonitorImage());
}

TEST_F(WaylandCaptureTest, RecordCommandRecordsTheWaylandDesktop) {
  WaylandDesktopServices services;
  PrepareShared(services);  // the command line finds the grant and asks nothing
  services.EndCapture();
  TempDir dir;
  const CommandResult record =
      RunCli("record --seconds 2 --interval 100 -o " + QuotePath(dir / "clip.tln"));
  ASSERT_EQ(record.exitCode, 0) << record.err;
  EXPECT_NE(record.out.find("frames of 1280 x 720"), std::string::npos) << record.out;
  const CommandResult info = RunCli("info " + QuotePath(dir / "clip.tln"));
  EXPECT_NE(info.out.find("Picture size: 1280 x 720"), std::string::npos) << info.out;

  const CommandResult keys = RunCli("record --frame-hotkey F9 -o " + QuotePath(dir / "keys"));
  EXPECT_EQ(keys.exitCode, 1);
  EXPECT_NE(keys.err.find("--frame-hotkey cannot work here"), std::string::npos) << keys.err;
}

// Two monitors side by side, shared as one desktop; the compositor then goes away in the middle
// of a recording. Last, since it ends its session.
class WaylandTwoMonitorTest : public WaylandCaptureTest {
 protected:
  static void SetUpTestSuite() {
    if (GnomeSessionAvailable()) {
      session_ = std::make_unique<GnomeSession>(std::vector<std::string>{"1280x720", "640x480"});
    }
  }
};

TEST_F(WaylandTwoMonitorTest, TwoMonitorsMakeOneDesktopAndACompositorCrashKeepsTheFrames) {
  WaylandDesktopServices services;
  ASSERT_EQ(session_->PrepareAnswering(services, Answer::kShare, 2), PrepareResult::kReady);
  const Rect desktop = services.VirtualScreen();
  ASSERT_EQ(desktop, (Rect{0, 0, 1920, 720}));
  // Each monitor at its place in one picture: the first at 0,0, the second to its right. (A
  // monitor is black until its stream's first picture, which a busy compositor may send late,
  // and the dialog fades out meanwhile: compared until both views agree.)
  const std::vector<std::pair<int, int>> leftPoints = {{5, 5}, {640, 360}, {1279, 719}};
  const std::vector<std::pair<int, int>> rightPoints = {{0, 0}, {320, 240}, {639, 479}};
  ScreenPicture both;
  std::string mismatch;
  auto at = [&](int x, int y) {
    const std::uint8_t* p = both.rgb.data() + (static_cast<std::size_t>(y) * both.width + x) * 3;
    return Opaque(p[0], p[1], p[2]);
  };
  auto placed = [&] {
    const PixelImage left = session_->MonitorImage(0);
    const PixelImage right = session_->MonitorImage(1);
    both = services.GrabScreen(desktop);
    mismatch.clear();
    auto describe = [](Colour c) {
      return std::to_string(c.r) + "/" + std::to_string(c.g) + "/" + std::to_string(c.b);
    };
    auto compare = [&](const char* name, int x, int y, Colour shared, Colour own) {
      if (shared == own) return;
      mismatch += std::string(" ") + name + " " + std::to_string(x) + "," + std::to_string(y) +
                  " (" + describe(shared) + " instead of " + describe(own) + ")";
    };
    for (const auto& [x, y] : leftPoints) compare("left", x, y, at(x, y), left.Pixel(x, y));
    for (const auto& [x, y] : rightPoints) {
      compare("right", x, y, at(1280 + x, y), right.Pixel(x, y));
    }
    return mismatch.empty();
  };
  EXPECT_TRUE(WaitFor(placed, 30s)) << "differs at" << mismatch;
  EXPECT_EQ(at(1600, 600), Opaque(0, 0, 0));  // below the smaller monitor: nothing
  services.EndCapture();

  TempDir dir;
  const std::filesystem::path pidFile = dir / "record.pid";
  auto record = std::async(std::launch::async, [&] {
    return RunCommand("{ " + ShellQuote(TESSELINK_CLI_PATH) + " record --interval 100 -o " +
                      QuotePath(dir / "crash") + " & echo $! > " + QuotePath(pidFile) +
                      "; wait $!; }");
  });
  // Long enough for the tool to be recording, even on a busy machine.
  std::this_thread::sleep_for(8s);
  session_->KillCompositor();
  if (record.wait_for(30s) != std::future_status::ready) {
    ::kill(std::stoi(ReadFileText(pidFile)), SIGKILL);
    FAIL() << "record went on after the compositor had gone";
  }
  const CommandResult result = record.get();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("recording ended: "), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("frames of 1920 x 720"), std::string::npos) << result.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "crash" / "manifest.json"));
}

}  // namespace
}  // namespace tesselink
