/*
 * Runs a private GNOME desktop for tests and drives it. The constructor starts the session through
 * a shell script in a fresh temporary folder, takes over the environment the script writes to its
 * env file, and opens a Mutter remote-desktop session with one screen-cast stream per monitor.
 * Pointer and key input go through the remote-desktop session's D-Bus methods, and the monitors'
 * pictures arrive over PipeWire; the dialog helpers sample those pictures to find and answer the
 * Screen Share dialog. The destructor closes streams and bus before stopping the script, then
 * restores every environment variable it changed.
 */
#include "capture/wayland/gnome_session.hpp"

#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "support/test_support.hpp"

namespace tesselink {
namespace {

// Each name serves both as the bus destination and as the interface of its top-level object.
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
// The left button, as Linux input names it.
constexpr int kLeftButtonCode = 0x110;

using namespace std::chrono_literals;

// GNOME's "Screen Share" dialog, centred on a 1280 x 720 monitor: its buttons, the rows of its
// monitor list, where a ticked row shows its tick, and a point of its plain background.
constexpr int kDialogCancelX = 430;
constexpr int kDialogShareX = 852;
constexpr int kDialogButtonsY = 232;
constexpr int kDialogFirstRowY = 385;
constexpr int kDialogRowHeight = 55;
constexpr int kDialogTickX = 846;
constexpr int kDialogBackgroundX = 640;
constexpr int kDialogBackgroundY = 470;

// A negative sd-bus result becomes an exception naming the step and the bus error's text; results
// of zero or above pass.
void Check(int result, const BusError& error, const std::string& what) {
  if (result < 0) throw std::runtime_error(what + ": " + error.Text(result));
}

// Reads one object path from the reply and copies it into a std::string, so the result outlives
// the message.
std::string ReadObjectPath(sd_bus_message* reply, const std::string& what) {
  const char* path = nullptr;
  CheckBus(sd_bus_message_read(reply, "o", &path), what);
  return path;
}

// The portal serves only processes of its session's user (it looks into /proc/PID/root of each
// caller), and a desktop session never runs as root: a test process that runs as root (CI)
// becomes the unprivileged user nobody for the rest of its life, as does the session it starts.
void BecomeUnprivilegedWhenRoot() {
  // Only an effective root process changes user; groups and gid are set before the uid, because
  // once the uid is nobody the process may no longer change them.
  if (geteuid() != 0) return;
  constexpr uid_t kNobody = 65534;
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0) {
    throw std::runtime_error("Cannot become the unprivileged user nobody");
  }
  // A change of user makes the process undumpable, which would keep the leak checker (and
  // debuggers) out of it.
  prctl(PR_SET_DUMPABLE, 1);
}

}  // namespace

// Calls done before each 20 ms sleep, so a condition already true returns at once; false means the
// limit passed with the condition still false.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Picks the channels through the picture's offsets, so any byte order the stream uses reads the
// same; alpha is not read and the colour is made opaque.
Colour PixelOf(const StreamPicture& picture, int x, int y) {
  const std::uint8_t* p = picture.At(x, y);
  return Opaque(p[picture.redOffset], p[picture.greenOffset], p[picture.blueOffset]);
}

// True only when every listed program exists and is executable.
bool GnomeSessionAvailable() {
  for (const char* program : {"/usr/bin/mutter", "/usr/bin/pipewire", "/usr/bin/wireplumber",
                              "/usr/libexec/xdg-desktop-portal",
                              "/usr/libexec/xdg-desktop-portal-gnome", "/usr/bin/dbus-daemon"}) {
    if (access(program, X_OK) != 0) return false;
  }
  return true;
}

GnomeSession::GnomeSession(std::vector<std::string> monitors)
    : script_(std::filesystem::path(TESSELINK_SOURCE_DIR) / "tests/support/gnome_session.sh") {
  BecomeUnprivilegedWhenRoot();
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tesselink-gnome-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern names the created folder afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("Cannot make the session's folder");
  folder_ = pattern;
  std::string command = "OWNER_PID=" + std::to_string(getpid()) + " bash " + QuotePath(script_) +
                        " start " + QuotePath(folder_);
  // Each extra argument to the script is one monitor's size.
  for (const std::string& size : monitors) command += " " + size;
  const CommandResult started = RunCommand(command);
  // A failed start still runs stop, so whatever the script began is torn down before the exception
  // carries its output.
  if (started.exitCode != 0) {
    RunCommand("bash " + QuotePath(script_) + " stop " + QuotePath(folder_));
    throw std::runtime_error("The GNOME session did not start:\n" + started.out + started.err);
  }
  std::ifstream lines(folder_ / "env");
  // The split is at the first '=', so a value may itself contain '='; lines without one are
  // skipped.
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) environment_[line.substr(0, equals)] = line.substr(equals + 1);
  }
  std::filesystem::create_directories(ConfigFolder());
  environment_["XDG_CONFIG_HOME"] = ConfigFolder().string();
  // Recordings spool below the state folder; the tests may run as a user who cannot write to
  // the HOME they inherited.
  std::filesystem::create_directories(folder_ / "client-state");
  environment_["XDG_STATE_HOME"] = (folder_ / "client-state").string();
  // Each earlier value is saved before being overwritten, with "\x01" marking a variable that was
  // unset, so the destructor can restore or unset it.
  for (const auto& [name, value] : environment_) {
    const char* old = std::getenv(name.c_str());
    savedEnvironment_[name] = old ? old : std::string("\x01");
    setenv(name.c_str(), value.c_str(), 1);
  }
  // DISPLAY is saved the same way and removed, so nothing started from this process picks an X
  // display over the session.
  const char* display = std::getenv("DISPLAY");
  savedEnvironment_["DISPLAY"] = display ? display : std::string("\x01");
  unsetenv("DISPLAY");
  // A throwing constructor gets no destructor call, so the script is stopped here before
  // rethrowing.
  try {
    bus_ = OpenSessionBus();
    StartRemoteDesktop(monitors.size());
  } catch (...) {
    RunCommand("bash " + QuotePath(script_) + " stop " + QuotePath(folder_));
    throw;
  }
}

// Streams and bus go first, while the session still runs; remove_all takes an error_code so a
// leftover file cannot throw out of the destructor.
GnomeSession::~GnomeSession() {
  pictures_.reset();
  bus_.reset();
  RunCommand("bash " + QuotePath(script_) + " stop " + QuotePath(folder_));
  for (const auto& [name, value] : savedEnvironment_) {
    if (value == "\x01") {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

// Each pair is followed by a space, ready to prefix a shell command as Launch does.
std::string GnomeSession::ShellEnvironment() const {
  std::string prefix;
  for (const auto& [name, value] : environment_) prefix += name + "=" + ShellQuote(value) + " ";
  return prefix;
}

// Creates a remote-desktop session, reads its SessionId and creates a screen-cast session tied to
// it, then records monitors Meta-0, Meta-1 and so on. Each stream's PipeWire node is announced
// later in a PipeWireStreamAdded signal, so a match is installed for every stream before Start.
void GnomeSession::StartRemoteDesktop(std::size_t monitors) {
  BusError error;
  sd_bus_message* reply = nullptr;
  Check(sd_bus_call_method(bus_.get(), kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                           kRemoteDesktop, "CreateSession", error.Get(), &reply, ""),
        error, "Creating a remote-desktop session");
  BusMessagePointer owner(reply);
  remoteSession_ = ReadObjectPath(reply, "Reading the remote-desktop session");
  char* id = nullptr;
  Check(sd_bus_get_property_string(bus_.get(), kRemoteDesktop, remoteSession_.c_str(),
                                   "org.gnome.Mutter.RemoteDesktop.Session", "SessionId",
                                   error.Get(), &id),
        error, "Reading the remote-desktop session's id");
  // The property string is copied before free, which releases the buffer sd-bus allocated for it.
  const std::string sessionId = id;
  free(id);

  reply = nullptr;
  Check(sd_bus_call_method(bus_.get(), kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast,
                           "CreateSession", error.Get(), &reply, "a{sv}", 1,
                           "remote-desktop-session-id", "s", sessionId.c_str()),
        error, "Creating a screen-cast session");
  owner.reset(reply);
  const std::string castSession = ReadObjectPath(reply, "Reading the screen-cast session");

  // A node of 0 means not announced yet; each signal handler writes its id into nodes[i].
  std::vector<std::uint32_t> nodes(monitors, 0);
  std::vector<BusSlotPointer> slots;
  struct Added {
    std::uint32_t* node;
  };
  // Each handler's data sits in its own heap object, so its address stays fixed as added grows;
  // nodes is never resized, so &nodes[i] stays valid too.
  std::vector<std::unique_ptr<Added>> added;
  for (std::size_t i = 0; i < monitors; ++i) {
    reply = nullptr;
    // Without the cursor: the pictures compare with frames, which keep the cursor apart.
    const std::string connector = "Meta-" + std::to_string(i);
    Check(sd_bus_call_method(bus_.get(), kScreenCast, castSession.c_str(),
                             "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor", error.Get(),
                             &reply, "sa{sv}", connector.c_str(), 1, "cursor-mode", "u", 0),
          error, "Recording monitor " + connector);
    owner.reset(reply);
    streams_.push_back(ReadObjectPath(reply, "Reading the monitor's stream"));
    added.push_back(std::make_unique<Added>(Added{&nodes[i]}));
    sd_bus_slot* slot = nullptr;
    CheckBus(sd_bus_match_signal(
                 bus_.get(), &slot, kScreenCast, streams_.back().c_str(),
                 "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                 [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
                   sd_bus_message_read(m, "u", static_cast<Added*>(data)->node);
                   return 0;
                 },
                 added.back().get()),
             "Watching the monitor's stream");
    // slots keeps each match's slot for the rest of this function, through the wait below.
    slots.emplace_back(slot);
  }
  reply = nullptr;
  Check(sd_bus_call_method(bus_.get(), kRemoteDesktop, remoteSession_.c_str(),
                           "org.gnome.Mutter.RemoteDesktop.Session", "Start", error.Get(), &reply,
                           ""),
        error, "Starting the remote-desktop session");
  owner.reset(reply);
  // Waits on the bus until every node is non-zero or 10 s have passed; the loop after it throws if
  // any monitor is still missing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  WaitOnBus(
      bus_.get(),
      [&] {
        for (const std::uint32_t node : nodes) {
          if (node == 0) return false;
        }
        return true;
      },
      [&] { return std::chrono::steady_clock::now() < deadline; });
  for (const std::uint32_t node : nodes) {
    if (node == 0) throw std::runtime_error("Mutter announced no stream of a monitor");
  }
  // Opens the streams by their node ids with an empty UniqueFd, and demands a first picture of the
  // monitors within 10 s.
  pictures_ = std::make_unique<PipeWireStreams>(UniqueFd(), nodes);
  if (!pictures_->WaitForPictures(std::chrono::seconds(10), nullptr)) {
    throw std::runtime_error("Mutter sent no picture of its monitors");
  }
}

void GnomeSession::MovePointer(double x, double y, int monitor) {
  BusError error;
  // The position is relative to the chosen monitor's stream; streams_.at throws for a monitor
  // index that has none.
  Check(sd_bus_call_method(bus_.get(), kRemoteDesktop, remoteSession_.c_str(),
                           "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionAbsolute",
                           error.Get(), nullptr, "sdd", streams_.at(monitor).c_str(), x, y),
        error, "Moving the pointer");
}

void GnomeSession::Click(int) {
  BusError error;
  // A press then a release of the left button, with 30 ms after each.
  for (const int pressed : {1, 0}) {
    Check(sd_bus_call_method(bus_.get(), kRemoteDesktop, remoteSession_.c_str(),
                             "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerButton",
                             error.Get(), nullptr, "ib", kLeftButtonCode, pressed),
          error, "Clicking");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

void GnomeSession::PressKey(unsigned keysym) {
  BusError error;
  // The same press-then-release pattern, naming the key by its keysym.
  for (const int pressed : {1, 0}) {
    Check(sd_bus_call_method(bus_.get(), kRemoteDesktop, remoteSession_.c_str(),
                             "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
                             error.Get(), nullptr, "ub", keysym, pressed),
          error, "Typing");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

std::shared_ptr<const StreamPicture> GnomeSession::MonitorPicture(int monitor) {
  return pictures_->Picture(static_cast<std::size_t>(monitor));
}

// Copies the stream picture pixel by pixel through PixelOf, so callers get plain colours whatever
// the stream's channel order.
PixelImage GnomeSession::MonitorImage(int monitor) {
  const auto picture = MonitorPicture(monitor);
  PixelImage image(picture->width, picture->height);
  for (int y = 0; y < picture->height; ++y) {
    for (int x = 0; x < picture->width; ++x) image.Row(y)[x] = PixelOf(*picture, x, y);
  }
  return image;
}

bool GnomeSession::ShareDialogShown() {
  const auto picture = MonitorPicture();
  // The dialog counts as shown when its background point has red above 200; with no picture yet it
  // counts as not shown.
  return picture && PixelOf(*picture, kDialogBackgroundX, kDialogBackgroundY).r > 200;
}

bool GnomeSession::RowTicked(int rowY) {
  const auto picture = MonitorPicture();
  // Looks for a dark pixel, red below 100, in a 17 x 13 box around the tick's place in the row
  // centred at rowY.
  for (int y = rowY - 6; y <= rowY + 6; ++y) {
    for (int x = kDialogTickX - 8; x <= kDialogTickX + 8; ++x) {
      if (PixelOf(*picture, x, y).r < 100) return true;
    }
  }
  return false;
}

// Pauses 150 ms after the move and after the click, giving the dialog time to take each before the
// next step.
void GnomeSession::ClickAt(int x, int y) {
  MovePointer(x, y);
  std::this_thread::sleep_for(150ms);
  Click();
  std::this_thread::sleep_for(150ms);
}

// Runs PrepareCapture on another thread while this one answers the dialog, then waits for the
// preparation. kNone leaves the dialog alone, kShare ticks every monitor's row and then clicks
// Share, and any other answer clicks Cancel.
PrepareResult GnomeSession::PrepareAnswering(DesktopServices& services, DialogAnswer answer,
                                             int monitors) {
  std::atomic<bool> giveUp = false;
  auto prepared = std::async(std::launch::async, [&] {
    return services.PrepareCapture(CaptureSource::kEntireDesktop, [&] { return !giveUp.load(); });
  });
  // Whatever goes wrong, the preparation is told to give up before this returns.
  struct GiveUp {
    std::atomic<bool>& flag;
    // Declared after prepared, the guard is destroyed first, so the flag is set before the
    // future's destructor waits for the thread; an early throw therefore cannot wait on a
    // preparation that never gives up.
    ~GiveUp() { flag = true; }
  } giveUpOnExit{giveUp};
  if (answer != DialogAnswer::kNone) {
    if (!WaitFor([&] { return ShareDialogShown(); }, 20s)) {
      throw std::runtime_error("The desktop showed no dialog");
    }
    // A busy machine draws the dialog before it takes input: give it a moment.
    std::this_thread::sleep_for(1s);
    if (answer == DialogAnswer::kShare) {
      // Each monitor's row until it shows its tick: a click the dialog missed is made again.
      for (int row = 0; row < monitors; ++row) {
        // Row n lies at 385 + n x 55, e.g. the second monitor's row at y 440.
        const int y = kDialogFirstRowY + row * kDialogRowHeight;
        // At most five clicks per row, each followed by up to 2 s for the tick to show.
        for (int attempt = 0; attempt < 5 && !RowTicked(y); ++attempt) {
          ClickAt(640, y);
          WaitFor([&] { return RowTicked(y); }, 2s);
        }
        if (!RowTicked(y)) {
          throw std::runtime_error("Row " + std::to_string(row) + " of the dialog took no tick");
        }
      }
    }
    const int buttonX = answer == DialogAnswer::kShare ? kDialogShareX : kDialogCancelX;
    ClickAt(buttonX, kDialogButtonsY);
    // The button is clicked again, up to five more times, while the dialog is still shown 3 s
    // after the last click.
    for (int retry = 0; retry < 5 && !WaitFor([&] { return !ShareDialogShown(); }, 3s); ++retry) {
      ClickAt(buttonX, kDialogButtonsY);
    }
  }
  // On timeout the flag is set and the thread awaited before throwing, so no preparation outlives
  // this call; get rethrows whatever PrepareCapture threw.
  if (prepared.wait_for(20s) != std::future_status::ready) {
    giveUp = true;
    prepared.wait();
    throw std::runtime_error("The capture was not ready 20 s after the dialog");
  }
  return prepared.get();
}

// Starts the command in the background under setsid, inside the session's folder, without DISPLAY,
// with the session's environment, its own HOME and Wayland backends; output is appended to
// launched.log and the process id to pids.
void GnomeSession::Launch(const std::string& commandLine) {
  const CommandResult launched =
      RunCommand("( cd " + QuotePath(folder_) + " && env -u DISPLAY " + ShellEnvironment() +
                 "HOME=" + QuotePath(folder_ / "home") +
                 " GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland NO_AT_BRIDGE=1 setsid " +
                 commandLine + " </dev/null >>" + QuotePath(folder_ / "log/launched.log") +
                 " 2>&1 & echo $! >>" + QuotePath(folder_ / "pids") + " )");
  // The exit code is the subshell's, whose last command is the echo of the background id.
  if (launched.exitCode != 0) throw std::runtime_error("Cannot start " + commandLine);
}

// Reads the compositor's id from mutter.pid and sends SIGKILL; an unreadable id, or one of 0 or
// below, which kill would treat as a process group, throws instead.
void GnomeSession::KillCompositor() {
  std::ifstream file(folder_ / "mutter.pid");
  pid_t pid = 0;
  if (!(file >> pid) || pid <= 0) throw std::runtime_error("The compositor's id is not known");
  kill(pid, SIGKILL);
}

}  // namespace tesselink
