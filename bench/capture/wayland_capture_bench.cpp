// Wayland capture benchmark: grabs a changing 1280 x 720 desktop of a headless GNOME session
// (mutter drawing in software; an animated GTK demo, and the pointer sweeping over the desktop)
// through the screen-cast portal and PipeWire for 10 seconds with the capture timer at 1 ms, and
// reports the frames per second, the CPU time per frame of this process and the time per frame
// split into grab, cursor and PNG encoding. Run it beside the X11 benchmark at the same size
// (bench_capture_bench --size 1280x720).
//
// usage: bench_wayland_capture_bench [--seconds N] [--threads N]

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "capture/frame_grabber.hpp"
#include "capture/wayland/gnome_session.hpp"
#include "capture/wayland/wayland_desktop_services.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tesselink;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this process (all its threads) so far, in milliseconds.
double ProcessCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  int threads = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
    if (option == "--threads") threads = std::atoi(argv[i + 1]);
  }
  if (!GnomeSessionAvailable()) {
    std::printf("Wayland capture: skipped (mutter, PipeWire or the desktop portal is missing)\n");
    return 0;
  }
  GnomeSession session;
  session.Launch("gtk3-demo --run=pixbufs");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  WaylandDesktopServices desktop;
  if (session.PrepareAnswering(desktop, GnomeSession::DialogAnswer::kShare) !=
      PrepareResult::kReady) {
    std::fprintf(stderr, "the screen was not shared\n");
    return 1;
  }

  // The pointer sweeps over the desktop and the demo's list, as a person's would.
  std::atomic<bool> stop = false;
  std::thread pointer([&] {
    for (int step = 0; !stop; ++step) {
      const double angle = step * 0.05;
      session.MovePointer(640 + 500 * std::cos(angle), 360 + 300 * std::sin(angle));
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });

  SystemSteadyClock clock;
  FrameGrabber grabber(desktop, clock, threads);
  grabber.SetSystemCursors(desktop.LoadSystemCursors());
  const Rect area = desktop.VirtualScreen();
  Recording frames;
  const auto start = Clock::now();
  const double cpuStart = ProcessCpuMilliseconds();
  const auto end = start + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    const auto tick = Clock::now();
    grabber.GrabFrame(frames, area, false, GrabTrigger::kCaptureTimer);
    std::this_thread::sleep_until(tick + std::chrono::milliseconds(1));
  }
  grabber.WaitForPictures(frames);
  const double elapsed = MillisecondsSince(start);
  const double cpu = ProcessCpuMilliseconds() - cpuStart;
  stop = true;
  pointer.join();
  const std::optional<std::string> ended = desktop.CaptureEnded();
  desktop.EndCapture();

  const GrabStatistics& s = grabber.Statistics();
  const double n = static_cast<double>(s.frames);
  std::printf(
      "Wayland capture of a changing %d x %d GNOME desktop (portal and PipeWire) for %d s at 1 ms "
      "(%d encoding threads)\n",
      area.Width(), area.Height(), seconds,
      threads > 0 ? threads
                  : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4));
  std::printf("  frames                 %zu in %.0f ms (all pictures encoded)\n", s.frames,
              elapsed);
  std::printf("  frames per second      %.1f (target 30)\n", n * 1000.0 / elapsed);
  std::printf("  CPU per frame          %.2f ms (this process, all threads)\n", cpu / n);
  std::printf("  per frame: grab        %.2f ms\n", s.grabMilliseconds / n);
  std::printf("  per frame: cursor      %.2f ms\n", s.cursorMilliseconds / n);
  std::printf("  per frame: encode      %.2f ms (on the encoding threads)\n",
              s.encodeMilliseconds / n);
  std::printf("  mean PNG size          %.1f KiB\n", static_cast<double>(s.pngBytes) / n / 1024.0);
  if (ended) std::printf("  the capture ended early: %s\n", ended->c_str());
  return 0;
}
