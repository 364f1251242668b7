// Capture benchmark: grabs a changing 1920 x 1080 screen (a private Xvfb on which another
// process scrolls text and moves boxes, like a person working in an editor) for 10 seconds with
// the capture timer at 1 ms, and reports the frames per second, the CPU time per frame, the time
// per frame split into grab, cursor query and PNG encoding, and the mean PNG size. It also times
// the general-purpose PNG encoder of the model on the same frame, for comparison, and the frame
// rate with the frames spooled to disk as the program does (two runs each way, taking turns).
//
// usage: bench_capture_bench [--seconds N] [--threads N] [--size WxH] [--keep LAST.png]

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_availability.hpp"
#include "capture/frame_grabber.hpp"
#include "capture/frame_spooler.hpp"
#include "capture/screen_png.hpp"
#include "capture/x11/x11_desktop_services.hpp"
#include "capture/x11/x_session.hpp"
#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "spool/disk_space.hpp"
#include "spool/spool_writer.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tesselink;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct CaptureMeasure {
  std::unique_ptr<FrameGrabber> grabber;
  Recording frames;
  double elapsed = 0;
  double cpu = 0;
  double Rate() const { return static_cast<double>(frames.Count()) * 1000.0 / elapsed; }
};

std::string Line(std::mt19937& random) {
  static const char* words[] = {"the",    "frame",   "changes", "only",    "where", "needed",
                                "blocks", "pixels",  "travel",  "sheet",   "while", "player",
                                "canvas", "cursor",  "moves",   "between", "page",  "capture",
                                "window", "desktop", "hotkey",  "timer",   "grab",  "encode"};
  std::string text;
  while (text.size() < 300) {
    text += words[random() % std::size(words)];
    text += ' ';
  }
  return text;
}

// Draws on the screen until killed: a full screen of text that scrolls by one line every 33 ms,
// a status bar whose text changes, and a box that moves.
// CPU time of this process (all its threads) so far, in milliseconds.
double ProcessCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

[[noreturn]] void DrawChangingScreen(const std::string& displayName, int width, int height) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) _exit(1);
  const Window root = DefaultRootWindow(display);
  const Window window = XCreateSimpleWindow(display, root, 0, 0, width, height, 0, 0, 0xFFFFFF);
  XMapRaised(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XFontStruct* font = XLoadQueryFont(display, "fixed");
  if (font) XSetFont(display, gc, font->fid);
  std::mt19937 random(7);
  const int lineHeight = 14;
  const int textBottom = height - 40;  // the status bar below
  for (int y = lineHeight; y < textBottom; y += lineHeight) {
    const std::string text = Line(random);
    XSetForeground(display, gc, 0x202020);
    XDrawString(display, window, gc, 8, y, text.c_str(), static_cast<int>(text.size()));
  }
  for (int step = 0;; ++step) {
    XCopyArea(display, window, window, gc, 0, lineHeight, width, textBottom - lineHeight, 0, 0);
    XSetForeground(display, gc, 0xFFFFFF);
    XFillRectangle(display, window, gc, 0, textBottom - 2 * lineHeight, width, lineHeight + 4);
    const std::string line = Line(random);
    XSetForeground(display, gc, step % 7 == 0 ? 0x1040A0 : 0x202020);
    XDrawString(display, window, gc, 8, textBottom - lineHeight, line.c_str(),
                static_cast<int>(line.size()));
    XSetForeground(display, gc, 0xE0E0E0);
    XFillRectangle(display, window, gc, 0, textBottom, width, 40);
    const std::string status = "Line " + std::to_string(step) + "   column 1   UTF-8";
    XSetForeground(display, gc, 0x000000);
    XDrawString(display, window, gc, 8, textBottom + 24, status.c_str(),
                static_cast<int>(status.size()));
    XSetForeground(display, gc, 0xD04020);
    XFillRectangle(display, window, gc, width * 5 / 16 + (step * 7) % (width / 2), height * 3 / 8,
                   120, 80);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  int threads = 0;
  std::string keep;
  int width = 1920;
  int height = 1080;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
    if (option == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    if (option == "--threads") threads = std::atoi(argv[i + 1]);
    if (option == "--keep") keep = argv[i + 1];
  }
  tesselink::XSession session({width, height, false});
  const pid_t drawer = fork();
  if (drawer == 0) DrawChangingScreen(session.Name(), width, height);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  auto desktop = OpenX11Desktop(session.Name());
  const SystemCursorSet cursors = desktop->LoadSystemCursors();
  const Rect area = desktop->VirtualScreen();

  // One capture of `seconds` with the window's timers: the capture timer at 1 ms and the button
  // poll at 8 ms, each firing as soon as it is due once the previous handler has returned.
  // With a spool folder, the frames go to a spool there as a real capture's do.
  SystemSteadyClock clock;
  const auto capture = [&](const std::filesystem::path* spoolFolder) {
    CaptureMeasure measure;
    measure.grabber = std::make_unique<FrameGrabber>(*desktop, clock, threads);
    FrameGrabber& grabber = *measure.grabber;
    grabber.SetSystemCursors(cursors);
    std::optional<SpoolLease> lease;
    std::optional<SpoolWriter> writer;
    std::optional<FrameSpooler> spooler;
    if (spoolFolder) {
      lease.emplace(SpoolLease::Create(*spoolFolder, 0));
      writer.emplace(*lease);
      spooler.emplace(*writer, [&] { CheckFreeSpace(*spoolFolder); });
      grabber.SetSpooler(&*spooler);
    }
    const auto start = Clock::now();
    const double cpuStart = ProcessCpuMilliseconds();
    const auto end = start + std::chrono::seconds(seconds);
    auto nextPoll = start;
    while (Clock::now() < end) {
      const auto tick = Clock::now();
      grabber.GrabFrame(measure.frames, area, false, GrabTrigger::kCaptureTimer);
      if (Clock::now() >= nextPoll) {
        grabber.PollButtons();
        nextPoll = Clock::now() + std::chrono::milliseconds(8);
      }
      std::this_thread::sleep_until(tick + std::chrono::milliseconds(1));
    }
    grabber.WaitForPictures(measure.frames);
    measure.elapsed = MillisecondsSince(start);
    measure.cpu = ProcessCpuMilliseconds() - cpuStart;
    if (lease) lease->Remove();
    return measure;
  };
  // Taking turns, so that a change of load on the machine weighs on both alike.
  std::string spoolName =
      (std::filesystem::temp_directory_path() / "tesselink-capture-XXXXXX").string();
  if (mkdtemp(spoolName.data()) == nullptr) return 1;
  const std::filesystem::path spoolFolder = spoolName;
  double plainRate = 0;
  double spooledRate = 0;
  CaptureMeasure plain;
  for (int round = 0; round < 2; ++round) {
    plain = capture(nullptr);
    plainRate += plain.Rate() / 2;
    spooledRate += capture(&spoolFolder).Rate() / 2;
  }
  std::filesystem::remove_all(spoolFolder);
  const double elapsed = plain.elapsed;
  const double cpu = plain.cpu;
  const Recording& frames = plain.frames;

  kill(drawer, SIGTERM);
  waitpid(drawer, nullptr, 0);

  const GrabStatistics& s = plain.grabber->Statistics();
  const double n = static_cast<double>(s.frames);
  std::printf(
      "Capture of a changing %d x %d screen for %d s at 1 ms (%s, %d encoding threads)\n",
      area.Width(), area.Height(), seconds, desktop->UsesSharedMemory() ? "MIT-SHM" : "GetImage",
      threads > 0 ? threads
                  : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4));
  std::printf("  frames                 %zu in %.0f ms (all pictures encoded)\n", s.frames,
              elapsed);
  std::printf("  frames per second      %.1f (target 30)\n", n * 1000.0 / elapsed);
  std::printf("  CPU per frame          %.2f ms (all threads: grab, cursor, encoding)\n", cpu / n);
  std::printf(
      "  with the spool         %.1f frames per second against %.1f without: %.3f "
      "(mean of two runs each, taking turns; target within 5 %%)\n",
      spooledRate, plainRate, spooledRate / plainRate);
  std::printf("  per frame: grab        %.2f ms\n", s.grabMilliseconds / n);
  std::printf("  per frame: cursor      %.2f ms\n", s.cursorMilliseconds / n);
  std::printf("  per frame: encode      %.2f ms (on the encoding threads)\n",
              s.encodeMilliseconds / n);
  std::printf("  mean PNG size          %.1f KiB (memory per frame; raw pixels %.0f KiB)\n",
              static_cast<double>(s.pngBytes) / n / 1024.0,
              area.Width() * area.Height() * 3 / 1024.0);

  if (!keep.empty()) WriteFileBytes(keep, frames[frames.Count() - 1].Im);

  // The general-purpose encoder of the model on the last frame, for comparison.
  const PixelImage last = DecodePng(frames[frames.Count() - 1].Im);
  ScreenPicture picture{last.Width(), last.Height(), {}};
  for (const Colour& c : last.Pixels()) picture.rgb.insert(picture.rgb.end(), {c.r, c.g, c.b});
  ScreenPngEncoder fast;
  auto t = Clock::now();
  const auto fastBytes = fast.Encode(picture);
  const double fastMs = MillisecondsSince(t);
  t = Clock::now();
  const auto modelBytes = EncodePng(last, PngSpeed::kFast);
  const double modelMs = MillisecondsSince(t);
  std::printf(
      "  one frame: capture encoder %.1f ms, %zu KiB; model's fast PNG %.1f ms, %zu KiB "
      "(%.1fx the time)\n",
      fastMs, fastBytes.size() / 1024, modelMs, modelBytes.size() / 1024, modelMs / fastMs);
  return 0;
}
