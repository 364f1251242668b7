// tesselink-cli record: captures the screen into a recording, for scripts and for people without
// the window. The desktop services (X11, or Wayland's screen-cast portal) come from a module
// loaded at run time, so the tool links no platform library and runs headless everywhere else.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "capture/capture_availability.hpp"
#include "capture/capture_spool.hpp"
#include "capture/desktop_module.hpp"
#include "capture/frame_grabber.hpp"
#include "capture/screen_png.hpp"
#include "capture/virtual_keys.hpp"
#include "cli/cli_errors.hpp"
#include "cli/commands.hpp"
#include "cli/recording_output.hpp"
#include "cli/stop_signals.hpp"
#include "cli/terminal_text.hpp"
#include "model/input_limits.hpp"
#include "spool/spool_lease.hpp"

namespace tesselink {
namespace {
using Clock = std::chrono::steady_clock;

constexpr std::string_view kUsage =
    "usage: tesselink-cli record -o OUT [--area window|desktop|X,Y,WxH] [--interval MS]\n"
    "                            [--seconds N | --hotkey KEY] [--frame-hotkey KEY] "
    "[--idle-skip]\n"
    "                            [--delay N]\n\n"
    "Records the screen into a project file (OUT ending with .tln) or a manifest folder: on\n"
    "X11 (DISPLAY) at once; on Wayland after the desktop has asked which screen to share (once:\n"
    "the choice is remembered). Recording starts then (or after --delay) and stops after\n"
    "--seconds, on the stop hotkey (X11), when the desktop stops sharing the screen, on Ctrl-C,\n"
    "SIGTERM or SIGHUP, or when the display goes away; what was captured is kept.\n\n"
    "-o, --output        the .tln project file, or the folder for manifest.json and its pictures\n"
    "                    (a name without extension; a folder that holds an earlier recording\n"
    "                    is replaced once the new one is complete)\n"
    "--area AREA         window: the active window without its shadow; desktop: all monitors\n"
    "                    (default); X,Y,WxH: that rectangle of the screen\n"
    "--interval MS       milliseconds between frames, 1 to 1200 (default 160)\n"
    "--seconds N         stop after N seconds\n"
    "--hotkey KEY        stop on this key, pressed in any window (default Escape, unless\n"
    "                    --seconds is given; X11 only)\n"
    "--frame-hotkey KEY  take a frame on each press of this key instead of every interval\n"
    "                    (X11 only)\n"
    "--idle-skip         take no frame while there is no keyboard or mouse input\n"
    "--delay N           count N seconds down before recording (time to bring a window to the\n"
    "                    front); the stop hotkey or Ctrl-C ends it without recording\n\n"
    "KEY is one of F1 ... F12, Pause, Space, Escape, Return, Print.\n";

constexpr int kButtonPollMilliseconds = 8;
constexpr int kProgressMilliseconds = 200;
// A recording holds at most this many frames: their index (a line or two per frame, well under
// 256 bytes without titles) must stay within what the tool reads back.
constexpr std::size_t kMaxRecordedFrames = kMaxDescriptionFileSize / 256;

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

struct RecordOptions {
  std::string output;
  AreaChoice area;
  int interval = 160;
  int seconds = 0;  // 0: no limit
  int delay = 0;
  std::string stopKey;         // empty: none
  bool stopKeyChosen = false;  // --hotkey was given, rather than the default
  std::string frameKey;        // empty: frames by the interval
  bool skipIdle = false;
};

RecordOptions ReadOptions(const ParsedArguments& arguments) {
  if (!arguments.Positional().empty()) {
    throw UsageError("unexpected argument \"" + arguments.Positional()[0] + "\"");
  }
  RecordOptions options;
  options.output = OutputPath(arguments);
  options.area = ParseArea(arguments.Value("--area").value_or("desktop"));
  const auto seconds = arguments.Value("--seconds");
  options.frameKey = HotKeyOption(arguments, "--frame-hotkey");
  options.stopKey = HotKeyOption(arguments, "--hotkey");
  options.stopKeyChosen = !options.stopKey.empty();
  if (seconds && !options.stopKey.empty()) {
    throw UsageError("give either --seconds or --hotkey, not both");
  }
  if (!options.frameKey.empty() && arguments.Value("--interval")) {
    throw UsageError("--interval has no effect with --frame-hotkey, which takes frames by key");
  }
  options.interval =
      IntegerOption("--interval", arguments.Value("--interval").value_or("160"), 1, 1200);
  options.seconds = seconds ? IntegerOption("--seconds", *seconds, 1, 24 * 60 * 60) : 0;
  if (const auto delay = arguments.Value("--delay")) {
    options.delay = IntegerOption("--delay", *delay, 0, 60 * 60);
  }
  if (!seconds && options.stopKey.empty()) options.stopKey = std::string(kDefaultStartStopKey);
  // The stop key gives way to the frame key, as in the window's hotkey mode.
  if (!options.frameKey.empty() && options.stopKey == options.frameKey) {
    options.stopKey = options.frameKey == "Escape" ? "F9" : "Escape";
  }
  options.skipIdle = arguments.Has("--idle-skip");
  return options;
}

// What the desktop gave for the recording: the area (checked against what a frame may be) and
// the keys that really work, which are the only ones the messages name.
struct PreparedRecording {
  Rect rect;
  bool stopKeyWorks = false;
};

// How the user can stop, in words: "Escape or Ctrl-C".
std::string StopText(const RecordOptions& options, const PreparedRecording& prepared) {
  return prepared.stopKeyWorks ? options.stopKey + " or Ctrl-C" : std::string("Ctrl-C");
}

PreparedRecording Prepare(RecordOptions& options, DesktopServices& desktop,
                          const StopSignals& signals, CommandContext& context) {
  const DesktopCapabilities capabilities = desktop.Capabilities();
  if (!capabilities.globalHotKeys && !options.frameKey.empty()) {
    throw InputError(
        "This desktop lets no program take keys from the others, so --frame-hotkey "
        "cannot work here; record with --interval instead");
  }
  if (!capabilities.globalHotKeys && !options.stopKey.empty()) {
    if (options.stopKeyChosen) {
      context.err << "This desktop lets no program take keys from the others: " << options.stopKey
                  << " will not stop the recording; use Ctrl-C or --seconds\n";
    }
    options.stopKey.clear();
  }
  // The desktop may ask the user which screen to share; that comes before the first frame.
  const CaptureSource source = options.area.kind == AreaChoice::Kind::kWindow
                                   ? CaptureSource::kActiveWindow
                                   : CaptureSource::kEntireDesktop;
  if (desktop.PrepareCapture(source, [&] { return !signals.Requested(); }) ==
      PrepareResult::kCancelled) {
    throw InputError("The screen was not shared; nothing was recorded");
  }
  PreparedRecording prepared;
  prepared.rect = CaptureArea(options.area, desktop);
  try {
    CheckRecordableArea(prepared.rect.Width(), prepared.rect.Height());
  } catch (const std::invalid_argument& e) {
    throw InputError(e.what());
  }
  if (!options.frameKey.empty() &&
      !desktop.RegisterHotKey(kFrameHotKeyId, KeyNameToVirtualKey(options.frameKey))) {
    throw InputError(options.frameKey +
                     " is held by another program, so it cannot take frames; choose another "
                     "--frame-hotkey");
  }
  if (!options.stopKey.empty()) {
    prepared.stopKeyWorks =
        desktop.RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey(options.stopKey));
    if (!prepared.stopKeyWorks) {
      context.err << "tesselink-cli record: " << options.stopKey
                  << " is held by another program, so it cannot stop the recording; stop with "
                     "Ctrl-C, or choose another --hotkey KEY or a length with --seconds N\n";
    }
  }
  return prepared;
}

// Counts the delay down on the terminal; false when the stop key or a signal ended it.
bool CountDown(const RecordOptions& options, const PreparedRecording& prepared,
               DesktopServices& desktop, const StopSignals& signals, std::ostream* terminal) {
  const auto end = Clock::now() + std::chrono::seconds(options.delay);
  int shown = -1;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    if (signals.Requested()) return false;
    for (const int id : desktop.TakeHotKeyPresses()) {
      if (id == kStartStopHotKeyId) return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - now).count() + 1;
    if (terminal && left != shown) {
      *terminal << "\rRecording in " << left << " s; stop with " << StopText(options, prepared)
                << "   " << std::flush;
      shown = static_cast<int>(left);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (terminal && shown >= 0) *terminal << "\r" << std::string(60, ' ') << "\r" << std::flush;
  return true;
}

struct RecordLoopResult {
  Recording recording;
  Clock::duration elapsed{};
  // Why the recording ended when it was not the user's plain stop (stop key, --seconds,
  // Ctrl-C): a signal, the display going away, the frame limit, a short disk; empty otherwise.
  std::string unusualEnd;
  // The spool holds every frame: if the output cannot be written, the frames are safe there.
  bool spoolComplete = false;
};

// Frames that the display's going away left without a picture are dropped: every other frame
// is whole.
void DropFramesWithoutPictures(Recording& recording) {
  while (!recording.Empty() && recording[recording.Count() - 1].Im.empty()) {
    recording.DeleteFrame(recording.Count() - 1);
  }
}

RecordLoopResult RecordLoop(const RecordOptions& options, const PreparedRecording& prepared,
                            DesktopServices& desktop, const StopSignals& signals,
                            CaptureSpool& spool, std::ostream* terminal) {
  SystemSteadyClock clock;
  FrameGrabber grabber(desktop, clock);
  grabber.SetSystemCursors(desktop.LoadSystemCursors());
  grabber.SetSpooler(&spool.Spooler());
  bool buttonPoll = false;
  grabber.SetButtonPollStarter([&] { buttonPoll = true; });

  RecordLoopResult result;
  Recording& recording = result.recording;
  const Rect rect = prepared.rect;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(options.seconds);
  auto nextTick = start;
  auto nextPoll = start;
  auto nextProgress = start;
  bool desktopLost = false;
  try {
    for (;;) {
      const auto now = Clock::now();
      if (signals.Requested() || (options.seconds > 0 && now >= end)) break;
      // The desktop stopped sharing the screen, or the stream broke: keep what was taken.
      if (const auto ended = desktop.CaptureEnded()) {
        result.unusualEnd = *ended;
        break;
      }
      if (recording.Count() >= kMaxRecordedFrames) {
        result.unusualEnd =
            CountOf(kMaxRecordedFrames, "frame") + " is the most one recording holds";
        break;
      }
      bool stop = false;
      for (const int id : desktop.TakeHotKeyPresses()) {
        if (id == kStartStopHotKeyId) stop = true;
        if (id == kFrameHotKeyId && !stop) {
          grabber.GrabFrame(recording, rect, options.skipIdle, GrabTrigger::kFrameHotKey);
        }
      }
      if (stop) break;
      if (options.frameKey.empty() && now >= nextTick) {
        // Like a window timer: a late tick is served at once, missed ones are not made up. The
        // next tick counts from the moment of this grab, so no frame lasts less than the
        // interval.
        grabber.GrabFrame(recording, rect, options.skipIdle, GrabTrigger::kCaptureTimer);
        nextTick = std::max(
            grabber.LastGrabTime().value_or(now) + std::chrono::milliseconds(options.interval),
            Clock::now());
      }
      if (buttonPoll && Clock::now() >= nextPoll) {
        grabber.PollButtons();
        nextPoll = Clock::now() + std::chrono::milliseconds(kButtonPollMilliseconds);
      }
      if (terminal && Clock::now() >= nextProgress) {
        *terminal << "\r" << CountOf(recording.Count(), "frame") << ", "
                  << Seconds(Clock::now() - start) << "   " << std::flush;
        nextProgress = Clock::now() + std::chrono::milliseconds(kProgressMilliseconds);
      }
      auto wake = Clock::now() + std::chrono::milliseconds(kButtonPollMilliseconds);
      if (options.frameKey.empty()) wake = std::min(wake, nextTick);
      std::this_thread::sleep_until(wake);
    }
  } catch (const DesktopLostError& e) {
    desktopLost = true;
    result.unusualEnd = e.what();
  } catch (const std::exception& e) {
    // The spool stopped (a short disk, a failed write): the frames are all kept, the later
    // ones in memory, and the capture ends before the disk fills up.
    if (spool.Writing()) throw;
    result.unusualEnd = e.what();
  }
  result.elapsed = Clock::now() - start;
  if (signals.Requested() && signals.Signal() != SIGINT) {
    result.unusualEnd = "stopped by " + StopSignalText(signals.Signal());
  }
  if (!desktopLost) {
    desktop.UnregisterHotKey(kStartStopHotKeyId);
    desktop.UnregisterHotKey(kFrameHotKeyId);
    desktop.EndCapture();
  }
  try {
    grabber.WaitForPictures(recording);
  } catch (const std::exception& e) {
    if (spool.Writing()) throw;
    if (result.unusualEnd.empty()) result.unusualEnd = e.what();
  }
  spool.FinishWriting();
  result.spoolComplete = spool.HoldsEveryFrame(recording);
  DropFramesWithoutPictures(recording);
  if (terminal) *terminal << "\r" << std::string(40, ' ') << "\r" << std::flush;
  return result;
}

int RunRecord(const ParsedArguments& arguments, CommandContext& context) {
  RecordOptions options = ReadOptions(arguments);
  // The output is checked and opened before anything is recorded, so that frames are never
  // taken for an output that cannot be written.
  RecordingOutput output(options.output, "record");
  // Every frame goes to a spool on disk as it is taken, so that a kill, a crash or a power cut
  // loses none ('tesselink-cli recover'), and a long recording takes disk rather than memory.
  CaptureSpool spool(SpoolFolder());

  LoadedDesktop loaded(CaptureModuleFolder(), "");
  DesktopServices& desktop = loaded.Services();
  // From here on a terminal closing, a logout or a kill ends the recording the way the stop
  // key does: what was captured is written.
  const StopSignals signals;
  const PreparedRecording prepared = Prepare(options, desktop, signals, context);
  std::ostream* terminal = context.errIsTerminal ? &context.err : nullptr;
  if (!CountDown(options, prepared, desktop, signals, terminal)) {
    throw InputError("Stopped before the recording began; nothing was written");
  }
  if (terminal) {
    *terminal << "Recording " << prepared.rect.Width() << " x " << prepared.rect.Height() << " at "
              << prepared.rect.left << "," << prepared.rect.top << "; stop with "
              << StopText(options, prepared)
              << (options.frameKey.empty() ? "" : "; " + options.frameKey + " takes a frame")
              << "\n";
  }

  RecordLoopResult result = RecordLoop(options, prepared, desktop, signals, spool, terminal);
  if (!result.unusualEnd.empty()) {
    context.err << "tesselink-cli record: recording ended: " << result.unusualEnd << "\n";
  }
  if (result.recording.Empty()) {
    throw InputError("No frame was captured in " + Seconds(result.elapsed) +
                     "; nothing was written");
  }
  // When the output cannot be written, a spool that holds every frame keeps them.
  std::string keptAs;
  if (result.spoolComplete) {
    keptAs = "the " + CountOf(result.recording.Count(), "frame") +
             " recorded are kept: 'tesselink-cli recover " + spool.Id() +
             " -o OUT' writes them out";
  }
  output.Write(result.recording, terminal, keptAs);
  spool.Remove();
  context.out << "Recorded " << CountOf(result.recording.Count(), "frame") << " of "
              << prepared.rect.Width() << " x " << prepared.rect.Height() << " in "
              << Seconds(result.elapsed) << " to " << output.Path().string() << "\n";
  return 0;
}

}  // namespace

CommandSpec RecordCommand() {
  return {
      "record",
      "record the screen (X11 or Wayland) into a recording",
      kUsage,
      {"--output", "--area", "--interval", "--seconds", "--hotkey", "--frame-hotkey", "--delay"},
      {"--idle-skip"},
      &RunRecord};
}

}  // namespace tesselink
