// tesselink-cli record: captures the screen into a recording, for scripts and for people without
// the window. The desktop services (X11, or Wayland's screen-cast portal) come from a module
// loaded at run time, so the tool links no platform library and runs headless everywhere else.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "capture/capture_availability.hpp"
#include "capture/desktop_module.hpp"
#include "capture/frame_grabber.hpp"
#include "capture/virtual_keys.hpp"
#include "cli/cli_errors.hpp"
#include "cli/commands.hpp"
#include "cli/manifest.hpp"
#include "cli/terminal_progress.hpp"
#include "project/project_file.hpp"

namespace tesselink::cli {
namespace {

using namespace tesselink::capture;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kUsage =
    "usage: tesselink-cli record -o OUT [--area window|desktop|X,Y,WxH] [--interval MS]\n"
    "                            [--seconds N | --hotkey KEY] [--frame-hotkey KEY] "
    "[--idle-skip]\n\n"
    "Records the screen into a project file (OUT ending with .tln) or a manifest folder: on\n"
    "X11 (DISPLAY) at once; on Wayland after the desktop has asked which screen to share (once:\n"
    "the choice is remembered). Recording stops after --seconds, on the stop hotkey (X11),\n"
    "when the desktop stops sharing the screen, or on Ctrl-C; what was captured is kept.\n\n"
    "-o, --output        the .tln project file, or the folder for manifest.json and its pictures\n"
    "--area AREA         window: the active window without its shadow; desktop: all monitors\n"
    "                    (default); X,Y,WxH: that rectangle of the screen\n"
    "--interval MS       milliseconds between frames, 1 to 1200 (default 160)\n"
    "--seconds N         stop after N seconds\n"
    "--hotkey KEY        stop on this key, pressed in any window (default Escape, unless\n"
    "                    --seconds is given; X11 only)\n"
    "--frame-hotkey KEY  take a frame on each press of this key instead of every interval\n"
    "                    (X11 only)\n"
    "--idle-skip         take no frame while there is no keyboard or mouse input\n\n"
    "KEY is one of F1 ... F12, Pause, Space, Escape, Return, Print.\n";

constexpr int kButtonPollMilliseconds = 8;
constexpr int kProgressMilliseconds = 200;

volatile sig_atomic_t stopRequested = 0;

extern "C" void OnRecordInterrupt(int) {
  stopRequested = 1;
}

// Ctrl-C ends the recording (once; a second one ends the program as usual).
class StopOnInterrupt {
 public:
  StopOnInterrupt() {
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnRecordInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
  }
  ~StopOnInterrupt() {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
  }
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
  bool Requested() const { return stopRequested != 0; }

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

std::string HotKeyOption(const ParsedArguments& arguments, const std::string& option) {
  const auto value = arguments.Value(option);
  if (!value) return {};
  if (KeyNameToVirtualKey(*value) == kNoKey) {
    throw UsageError(option + " \"" + *value +
                     "\" is not a key; use F1 ... F12, Pause, Space, Escape, Return or Print");
  }
  return *value;
}

// What --area names: the active window, all monitors, or a rectangle of the screen.
struct AreaChoice {
  enum class Kind { kWindow, kDesktop, kRectangle };
  Kind kind = Kind::kDesktop;
  Rect rectangle;
};

// "window", "desktop" or "X,Y,WxH"; read before the display is opened, so that a typing error
// is told as such.
AreaChoice ParseArea(const std::string& area) {
  if (area == "desktop") return {AreaChoice::Kind::kDesktop, {}};
  if (area == "window") return {AreaChoice::Kind::kWindow, {}};
  static const std::regex rectangle(R"((-?\d{1,6}),(-?\d{1,6}),(\d{1,5})x(\d{1,5}))");
  std::smatch match;
  if (!std::regex_match(area, match, rectangle)) {
    throw UsageError("--area \"" + area +
                     "\" is not window, desktop or X,Y,WxH (e.g. 0,0,1280x720)");
  }
  const int x = std::stoi(match[1]);
  const int y = std::stoi(match[2]);
  const int width = std::stoi(match[3]);
  const int height = std::stoi(match[4]);
  if (width <= 0 || height <= 0) throw UsageError("--area \"" + area + "\" is empty");
  return {AreaChoice::Kind::kRectangle, Rect{x, y, x + width, y + height}};
}

Rect CaptureArea(const AreaChoice& choice, DesktopServices& desktop) {
  switch (choice.kind) {
    case AreaChoice::Kind::kDesktop:
      return desktop.VirtualScreen();
    case AreaChoice::Kind::kRectangle:
      return choice.rectangle;
    case AreaChoice::Kind::kWindow:
      break;
  }
  const WindowId window = desktop.ForegroundWindow();
  if (const auto visible = desktop.WindowFrameBounds(window)) return *visible;
  if (const auto rect = desktop.WindowRect(window)) return *rect;
  throw InputError("There is no active window to record; use --area desktop or X,Y,WxH");
}

std::string Seconds(Clock::duration elapsed) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

int RunRecord(const ParsedArguments& arguments, CommandContext& context) {
  if (!arguments.Positional().empty()) {
    throw UsageError("unexpected argument \"" + arguments.Positional()[0] + "\"");
  }
  const std::string output = OutputPath(arguments);
  const AreaChoice area = ParseArea(arguments.Value("--area").value_or("desktop"));
  const auto seconds = arguments.Value("--seconds");
  const std::string frameKey = HotKeyOption(arguments, "--frame-hotkey");
  std::string stopKey = HotKeyOption(arguments, "--hotkey");
  if (seconds && !stopKey.empty()) throw UsageError("give either --seconds or --hotkey, not both");
  if (!frameKey.empty() && arguments.Value("--interval")) {
    throw UsageError("--interval has no effect with --frame-hotkey, which takes frames by key");
  }
  const int interval =
      IntegerOption("--interval", arguments.Value("--interval").value_or("160"), 1, 1200);
  const int limit = seconds ? IntegerOption("--seconds", *seconds, 1, 24 * 60 * 60) : 0;
  if (!seconds && stopKey.empty()) stopKey = std::string(kDefaultStartStopKey);
  // The stop key gives way to the frame key, as in the window's hotkey mode.
  if (!frameKey.empty() && stopKey == frameKey) stopKey = frameKey == "Escape" ? "F9" : "Escape";

  const StopOnInterrupt interrupt;
  LoadedDesktop loaded(RunningProgramFolder(), "");
  DesktopServices& desktop = loaded.Services();
  const DesktopCapabilities capabilities = desktop.Capabilities();
  if (!capabilities.globalHotKeys && !frameKey.empty()) {
    throw InputError(
        "This desktop lets no program take keys from the others, so --frame-hotkey "
        "cannot work here; record with --interval instead");
  }
  if (!capabilities.globalHotKeys && !stopKey.empty()) {
    if (arguments.Value("--hotkey")) {
      context.err << "This desktop lets no program take keys from the others: " << stopKey
                  << " will not stop the recording; use Ctrl-C or --seconds\n";
    }
    stopKey.clear();
  }
  // The desktop may ask the user which screen to share; that comes before the first frame.
  const CaptureSource source = area.kind == AreaChoice::Kind::kWindow
                                   ? CaptureSource::kActiveWindow
                                   : CaptureSource::kEntireDesktop;
  if (desktop.PrepareCapture(source, [&] { return !interrupt.Requested(); }) ==
      PrepareResult::kCancelled) {
    throw InputError("The screen was not shared; nothing was recorded");
  }
  const Rect rect = CaptureArea(area, desktop);
  SystemSteadyClock clock;
  FrameGrabber grabber(desktop, clock);
  grabber.SetSystemCursors(desktop.LoadSystemCursors());
  bool buttonPoll = false;
  grabber.SetButtonPollStarter([&] { buttonPoll = true; });
  if (!stopKey.empty()) desktop.RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey(stopKey));
  if (!frameKey.empty()) desktop.RegisterHotKey(kFrameHotKeyId, KeyNameToVirtualKey(frameKey));
  const bool skipIdle = arguments.Has("--idle-skip");

  std::ostream* progress = context.errIsTerminal ? &context.err : nullptr;
  if (progress) {
    *progress << "Recording " << rect.Width() << " x " << rect.Height() << " at " << rect.left
              << "," << rect.top << "; stop with "
              << (stopKey.empty() ? std::string("Ctrl-C") : stopKey + " or Ctrl-C")
              << (frameKey.empty() ? "" : "; " + frameKey + " takes a frame") << "\n";
  }

  Recording recording;
  std::optional<std::string> ended;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(limit);
  auto nextTick = start;
  auto nextPoll = start;
  auto nextProgress = start;
  for (;;) {
    const auto now = Clock::now();
    if (interrupt.Requested() || (limit > 0 && now >= end)) break;
    // The desktop stopped sharing the screen, or the stream broke: keep what was taken.
    if ((ended = desktop.CaptureEnded())) break;
    bool stop = false;
    for (const int id : desktop.TakeHotKeyPresses()) {
      if (id == kStartStopHotKeyId) stop = true;
      if (id == kFrameHotKeyId && !stop) {
        grabber.Timer1Timer(recording, rect, skipIdle, GrabSender::kFrameHotKey);
      }
    }
    if (stop) break;
    if (frameKey.empty() && now >= nextTick) {
      // Like a window timer: a late tick is served at once, missed ones are not made up.
      grabber.Timer1Timer(recording, rect, skipIdle, GrabSender::kCaptureTimer);
      nextTick = std::max(now + std::chrono::milliseconds(interval), Clock::now());
    }
    if (buttonPoll && Clock::now() >= nextPoll) {
      grabber.Timer3Timer();
      nextPoll = Clock::now() + std::chrono::milliseconds(kButtonPollMilliseconds);
    }
    if (progress && Clock::now() >= nextProgress) {
      *progress << "\r" << recording.Count() << " frames, " << Seconds(Clock::now() - start)
                << "   " << std::flush;
      nextProgress = Clock::now() + std::chrono::milliseconds(kProgressMilliseconds);
    }
    auto wake = Clock::now() + std::chrono::milliseconds(kButtonPollMilliseconds);
    if (frameKey.empty()) wake = std::min(wake, nextTick);
    std::this_thread::sleep_until(wake);
  }
  const auto elapsed = Clock::now() - start;
  desktop.UnregisterHotKey(kStartStopHotKeyId);
  desktop.UnregisterHotKey(kFrameHotKeyId);
  desktop.EndCapture();
  grabber.WaitForPictures(recording);
  if (progress) *progress << "\r" << std::string(40, ' ') << "\r" << std::flush;
  if (ended) context.err << *ended << "; the recording stops here\n";

  if (recording.Empty()) {
    throw InputError("No frame was captured in " + Seconds(elapsed) + "; nothing was written");
  }
  if (HasProjectFileExtension(output)) {
    CreateFolderOf(output);
    TerminalProgress compressing(progress, "Compressing");
    SaveProjectFile(recording, output, compressing.Callback());
  } else {
    WriteManifestFolder(recording, output);
  }
  context.out << "Recorded " << recording.Count() << " frames of " << rect.Width() << " x "
              << rect.Height() << " in " << Seconds(elapsed) << " to " << output << "\n";
  return 0;
}

}  // namespace

CommandSpec RecordCommand() {
  return {"record",
          "record the screen (X11 or Wayland) into a recording",
          kUsage,
          {"--output", "--area", "--interval", "--seconds", "--hotkey", "--frame-hotkey"},
          {"--idle-skip"},
          &RunRecord};
}

}  // namespace tesselink::cli
