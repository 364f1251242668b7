/*
 * Starts a private Xvfb server for the tests, reads its display number through a pipe and opens
 * the test's own connection. If asked, it also starts openbox and waits until openbox really
 * frames windows. Child processes are forked and exec'd with their standard streams sent to
 * /dev/null. They are stopped with SIGTERM, or with SIGKILL after about two seconds. If a later
 * step throws, the constructor undoes what it started. EndServer resets the pids and the display
 * after stopping them, so a later call, including the destructor's, does nothing more.
 */
#include "capture/x11/x_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tesselink {
namespace {

pid_t Spawn(const std::vector<std::string>& words, const std::string& display, int keepFd) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // An empty display leaves the inherited DISPLAY as it is; the server itself is started this
    // way.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Closing the other descriptors up to 255 keeps the child from holding the parent's pipes and
    // sockets open. keepFd stays open so Xvfb can write its display number through it, and a
    // keepFd of -1 closes them all.
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) close(fd);
    }
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp fails. _exit skips the atexit handlers and buffered streams copied
    // from the parent.
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Polls 200 times, 10 ms apart, so about two seconds, before SIGKILL. The blocking waitpid then
  // reaps the child.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool WindowManagerRunning(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                     &format, &items, &after, &data);
  if (data) XFree(data);
  // The root holds exactly one window id here once the window manager has announced itself; before
  // that nothing is read and items stays 0.
  return items == 1;
}

// The window manager announces itself before it has finished starting; a window mapped in
// between may never be managed. Map a probe window until it has been framed.
void WaitForWindowManagement(Display* display, std::chrono::steady_clock::time_point deadline) {
  const Window probe =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  for (int attempt = 0;; ++attempt) {
    // The map request is repeated every tenth attempt, about every 200 ms, in case an earlier one
    // went unhandled.
    if (attempt % 10 == 0) {
      XMapWindow(display, probe);
      XFlush(display);
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, probe, &root, &parent, &children, &count);
    if (children) XFree(children);
    // A managed window is reparented into the manager's frame, so its parent is no longer the
    // root.
    if (parent != root) break;
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the window manager does not manage windows");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
}

}  // namespace

bool XvfbAvailable() {
  return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

XSession::XSession(Options options) {
  // Cursor names come from the theme; set before any program of the session loads a cursor.
  setenv("XCURSOR_THEME", "DMZ-White", 1);
  setenv("XCURSOR_SIZE", "24", 1);
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  const std::string screen =
      std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  // -displayfd makes Xvfb choose a free display number and write it, ending in a newline, to that
  // descriptor. -noreset keeps the server from resetting when its last client disconnects.
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "+extension", "RANDR", "-noreset"},
                  "", ready[1]);
  // Closing the parent's write end lets read see end of file if Xvfb exits without writing, rather
  // than block forever.
  close(ready[1]);
  std::string number;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    Stop(server_);
    throw std::runtime_error("Xvfb did not start");
  }
  name_ = ":" + number;
  try {
    Connect(options);
  } catch (...) {
    // Connect may already have opened the display or started the window manager when it throws, so
    // both are undone before rethrowing.
    if (display_) XCloseDisplay(display_);
    Stop(windowManager_);
    Stop(server_);
    throw;
  }
}

void XSession::Connect(const Options& options) {
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) throw std::runtime_error("cannot open the display of the test's Xvfb " + name_);
  if (options.windowManager) {
    windowManager_ = Spawn({"openbox", "--sm-disable"}, name_, -1);
    // A single ten-second deadline covers both the announcement and the probe window that follows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!WindowManagerRunning(display_)) {
      if (std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("openbox did not start on " + name_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WaitForWindowManagement(display_, deadline);
  }
}

XSession::~XSession() {
  EndServer();
}

void XSession::EndServer() {
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
  Stop(windowManager_);
  windowManager_ = -1;
  Stop(server_);
  server_ = -1;
}

}  // namespace tesselink
