#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Xlib's display type, so that tests that only start a server need no X11 header.
struct _XDisplay;

namespace tesselink {

// A private X server (Xvfb) for one test suite, optionally with a window manager (openbox), and
// the DMZ-White cursor theme so that cursors carry names as on real desktops. The server picks a
// free display number itself; everything is stopped when the session is destroyed.
class XSession {
 public:
  struct Options {
    int width = 1280;
    int height = 800;
    bool windowManager = false;
  };
  explicit XSession(Options options);
  XSession() : XSession(Options{}) {}
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N", for XOpenDisplay and for the DISPLAY of programs started in the session.
  const std::string& Name() const { return name_; }
  // A connection of the test itself, for making windows and driving input with XTest.
  _XDisplay* Display() const { return display_; }
  // Ends the server now (the display goes away, as when a session ends); the test's own
  // connection is closed first.
  void EndServer();

 private:
  void Connect(const Options& options);

  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string name_;
  _XDisplay* display_ = nullptr;
};

// Whether Xvfb is installed; suites skip themselves when it is not.
bool XvfbAvailable();

}  // namespace tesselink
