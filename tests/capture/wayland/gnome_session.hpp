#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/desktop_services.hpp"
#include "capture/wayland/pipewire_streams.hpp"
#include "capture/wayland/session_bus.hpp"

namespace tesselink {

// A headless GNOME Wayland session for one group of tests (tests/support/gnome_session.sh):
// mutter on virtual monitors, PipeWire and the desktop portal. While it lives, this process's
// environment points at it (session bus, runtime folder, Wayland display, a private config
// folder), so that capture code under test finds it as it would find a desktop's.
//
// It drives the desktop as a person would, through mutter's remote-desktop interface: pointer
// motion and clicks, keys; and it sees the screen as mutter draws it, through a screen cast of
// each monitor without the cursor. Everything it started is stopped when it goes, and by the
// script's watchdog when the test process dies first.
class GnomeSession {
 public:
  // Starts a session with one virtual monitor per size ("1280x720"). Raises std::runtime_error
  // with the session's logs when it does not come up. A process that runs as root becomes the
  // user nobody first, for good: the portal serves only its session's user.
  explicit GnomeSession(std::vector<std::string> monitors = {"1280x720"});
  ~GnomeSession();
  GnomeSession(const GnomeSession&) = delete;
  GnomeSession& operator=(const GnomeSession&) = delete;

  // NAME=VALUE lines for programs started in the session (env -i ... or a shell prefix).
  const std::map<std::string, std::string>& Environment() const { return environment_; }
  // The environment as a shell prefix: "NAME='VALUE' ...".
  std::string ShellEnvironment() const;
  const std::filesystem::path& Folder() const { return folder_; }
  // The config folder of capture clients (XDG_CONFIG_HOME), where restore tokens are kept.
  std::filesystem::path ConfigFolder() const { return folder_ / "client-config"; }

  // Moves the pointer to (x, y) of monitor `monitor` (in its own pixels).
  void MovePointer(double x, double y, int monitor = 0);
  void Click(int monitor = 0);
  // Presses and releases a key, by X keysym.
  void PressKey(unsigned keysym);
  // Mutter's own picture of the monitor now, without the cursor.
  std::shared_ptr<const StreamPicture> MonitorPicture(int monitor = 0);
  // The same as a frame stores it.
  PixelImage MonitorImage(int monitor = 0);

  // Whether GNOME's "Screen Share" dialog is on the first monitor (which must be 1280 x 720).
  bool ShareDialogShown();
  enum class DialogAnswer { kNone, kShare, kCancel };
  // Prepares a capture of the desktop on another thread while answering the desktop's dialog
  // as a person would: ticking the first `monitors` rows of its list, then "Share" (or
  // "Cancel"); kNone expects no dialog. Raises std::runtime_error when the dialog does not come
  // or does not take the answer, or when the capture is not ready in 20 seconds.
  PrepareResult PrepareAnswering(DesktopServices& services, DialogAnswer answer, int monitors = 1);
  // Runs a program in the session as the session's user, in the background.
  void Launch(const std::string& commandLine);
  // Stops mutter, as a crashing compositor would go.
  void KillCompositor();

 private:
  void StartRemoteDesktop(std::size_t monitors);
  void ClickAt(int x, int y);
  bool RowTicked(int rowY);

  std::filesystem::path folder_;
  std::filesystem::path script_;
  std::map<std::string, std::string> environment_;
  std::map<std::string, std::string> savedEnvironment_;
  BusPointer bus_;
  std::string remoteSession_;
  std::vector<std::string> streams_;
  std::unique_ptr<PipeWireStreams> pictures_;
};

// Whether the session's programs are installed; suites skip themselves when they are not.
bool GnomeSessionAvailable();

// Asks `done` every 20 ms until it holds (true) or `limit` has passed (false).
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The colour of a pixel of a stream's picture, whatever the picture's byte order.
Colour PixelOf(const StreamPicture& picture, int x, int y);

}  // namespace tesselink
