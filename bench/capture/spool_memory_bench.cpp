// Memory of a long capture, with and without the spool. A changing 1920 x 1080 screen is
// simulated through the desktop services interface: a still desktop on which a quarter of the
// screen plays something like a video (a moving gradient with grain, so that its PNG files stay
// large) and a clock changes, while a fake clock moves 160 ms per tick (the default interval),
// so that a quarter of an hour of recording takes a few minutes. The frames go through the
// capture path of the program: the frame grabber (grab, PNG encoding on the encoding threads)
// and the capture's spool.
// Reports the resident memory of the process at 1, 5 and 15 minutes of recording with the
// spool, and at 1 and 3 minutes without it (where every picture stays on the heap).
//
// usage: bench_spool_memory_bench [--minutes 1,5,15] [--without 1,3] [--folder DIR]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_spool.hpp"
#include "capture/frame_grabber.hpp"

namespace {

using namespace tesselink;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kIntervalMilliseconds = 160;
constexpr int kFramesPerMinute = 60000 / kIntervalMilliseconds;

// What /proc says of the process's memory, in KiB.
struct Resident {
  long total = 0;  // VmRSS
  long anon = 0;   // RssAnon: the heap and stacks
  long file = 0;   // RssFile: mapped files, which the kernel can drop at any time
};

Resident ResidentNow() {
  std::ifstream status("/proc/self/status");
  Resident resident;
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string name;
    long kib = 0;
    fields >> name >> kib;
    if (name == "VmRSS:") resident.total = kib;
    if (name == "RssAnon:") resident.anon = kib;
    if (name == "RssFile:") resident.file = kib;
  }
  return resident;
}

// A desktop whose screen changes every frame in one quarter, as a video or a game does.
class ChangingDesktop final : public DesktopServices {
 public:
  bool RegisterHotKey(int, int) override { return true; }
  void UnregisterHotKey(int) override {}
  std::vector<int> TakeHotKeyPresses() override { return {}; }
  std::optional<CursorImage> CursorInformation() override {
    CursorImage arrow;
    arrow.name = "left_ptr";
    return arrow;
  }
  SystemCursorSet LoadSystemCursors() override { return {}; }
  ScreenPoint CursorPosition() override { return {frame_ % kWidth, 500}; }
  unsigned MouseButtonsDown() override { return 0; }
  WindowId ForegroundWindow() override { return 0; }
  std::optional<Rect> WindowRect(WindowId) override { return std::nullopt; }
  std::optional<Rect> WindowFrameBounds(WindowId) override { return std::nullopt; }
  Rect VirtualScreen() override { return {0, 0, kWidth, kHeight}; }
  std::int64_t IdleMilliseconds() override { return 0; }
  void SetDesktopComposition(bool) override {}
  DesktopCapabilities Capabilities() const override { return {}; }

  ScreenPicture GrabScreen(const Rect& area) override {
    ScreenPicture picture{area.Width(), area.Height(), {}};
    picture.rgb.assign(static_cast<std::size_t>(area.Width()) * area.Height() * 3, 0xd8);
    std::uint32_t grain = 0x9e3779b9u * static_cast<std::uint32_t>(frame_ + 1);
    for (int y = kHeight / 4; y < kHeight * 3 / 4; ++y) {
      std::uint8_t* row = picture.rgb.data() + (static_cast<std::size_t>(y) * kWidth) * 3;
      for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
        grain ^= grain << 13;
        grain ^= grain >> 17;
        grain ^= grain << 5;
        const int wave = (x + y + 4 * frame_) & 0xff;
        row[3 * x] = static_cast<std::uint8_t>(wave ^ (grain & 0x0f));
        row[3 * x + 1] = static_cast<std::uint8_t>((wave / 2 + y) ^ ((grain >> 8) & 0x0f));
        row[3 * x + 2] = static_cast<std::uint8_t>((255 - wave) ^ ((grain >> 16) & 0x0f));
      }
    }
    // The clock of the panel.
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 80; ++x) {
        picture.rgb[(static_cast<std::size_t>(y) * kWidth + kWidth - 80 + x) * 3] =
            static_cast<std::uint8_t>(frame_ / 6);
      }
    }
    ++frame_;
    return picture;
  }

 private:
  int frame_ = 0;
};

// A clock that moves one interval per tick, so that the recording's time runs faster than
// the real one.
class TickClock final : public SteadyClock {
 public:
  TimePoint Now() override { return now_; }
  void Tick() { now_ += std::chrono::milliseconds(kIntervalMilliseconds); }

 private:
  TimePoint now_;
};

// Takes frames until the recording holds `count`, as a timed capture does.
class CaptureRun {
 public:
  explicit CaptureRun(FrameSpooler* spooler) {
    if (spooler) grabber_.SetSpooler(spooler);
  }

  void TakeUntil(std::size_t count) {
    const Rect area = desktop_.VirtualScreen();
    while (frames_.Count() < count) {
      clock_.Tick();
      grabber_.GrabFrame(frames_, area, false, GrabTrigger::kCaptureTimer);
    }
    grabber_.WaitForPictures(frames_);
  }
  const Recording& Frames() const { return frames_; }
  std::uint64_t PngBytes() const { return grabber_.Statistics().pngBytes; }

 private:
  ChangingDesktop desktop_;
  TickClock clock_;
  FrameGrabber grabber_{desktop_, clock_};
  Recording frames_;
};

std::vector<int> Minutes(const char* text) {
  std::vector<int> minutes;
  std::istringstream list(text);
  std::string part;
  while (std::getline(list, part, ',')) minutes.push_back(std::atoi(part.c_str()));
  return minutes;
}

std::uintmax_t SpoolBytes(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) bytes += entry.file_size();
  return bytes;
}

double Mib(long kib) {
  return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> with = {1, 5, 15};
  std::vector<int> without = {1, 3};
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--minutes") with = Minutes(argv[i + 1]);
    if (option == "--without") without = Minutes(argv[i + 1]);
    if (option == "--folder") base = argv[i + 1];
  }
  std::string folderName = (base / "tesselink-spool-bench-XXXXXX").string();
  if (mkdtemp(folderName.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = folderName;

  std::printf(
      "Memory of a capture of a changing %d x %d screen at %d ms (simulated desktop and clock)\n",
      kWidth, kHeight, kIntervalMilliseconds);
  std::printf("  %-8s %7s %12s %14s %12s %12s\n", "length", "frames", "PNG bytes", "spool on disk",
              "resident", "of it heap");
  const Resident before = ResidentNow();
  const auto start = Clock::now();
  Resident firstMinute;
  Resident last;
  {
    CaptureSpool spool(folder);
    CaptureRun run(&spool.Spooler());
    for (const int minutes : with) {
      run.TakeUntil(static_cast<std::size_t>(minutes) * kFramesPerMinute);
      last = ResidentNow();
      if (minutes == with.front()) firstMinute = last;
      std::printf("  %2d min   %7zu %8.0f MiB %10.0f MiB %8.0f MiB %8.0f MiB   (with the spool)\n",
                  minutes, run.Frames().Count(), static_cast<double>(run.PngBytes()) / 1048576.0,
                  static_cast<double>(SpoolBytes(folder)) / 1048576.0, Mib(last.total),
                  Mib(last.anon));
      std::fflush(stdout);
    }
    spool.Remove();
  }
  const double spoolSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::filesystem::remove_all(folder);

  Resident withoutFirst;
  Resident withoutLast;
  {
    CaptureRun run(nullptr);
    for (const int minutes : without) {
      run.TakeUntil(static_cast<std::size_t>(minutes) * kFramesPerMinute);
      withoutLast = ResidentNow();
      if (minutes == without.front()) withoutFirst = withoutLast;
      std::printf(
          "  %2d min   %7zu %8.0f MiB %14s %8.0f MiB %8.0f MiB   (without: pictures on "
          "the heap)\n",
          minutes, run.Frames().Count(), static_cast<double>(run.PngBytes()) / 1048576.0, "-",
          Mib(withoutLast.total), Mib(withoutLast.anon));
      std::fflush(stdout);
    }
  }
  std::printf("  before the capture: %.0f MiB resident\n", Mib(before.total));
  std::printf(
      "  with the spool, resident at %d min less resident at %d min: %+.0f MiB (target: within "
      "100 MB)\n",
      with.back(), with.front(), Mib(last.total - firstMinute.total));
  std::printf(
      "  without it, resident grows by %.0f MiB a minute\n",
      Mib(withoutLast.total - withoutFirst.total) / std::max(1, without.back() - without.front()));
  std::printf("  %.0f s for the run with the spool\n", spoolSeconds);
  return 0;
}
