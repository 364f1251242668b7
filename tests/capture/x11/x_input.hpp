#pragma once

#include <X11/Xlib.h>

#include <string>

namespace tesselink {

// A plain top-level window of one colour for the tests, mapped and shown when made.
class TestWindow {
 public:
  TestWindow(Display* display, int x, int y, int width, int height, unsigned long rgb);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  Window Id() const { return window_; }
  // Shows the theme's cursor of this name over the window (as toolkits do).
  void SetNamedCursor(const std::string& name);
  void SetCursor(Cursor cursor);
  // Sets a 32-bit CARDINAL property of four values (frame extents).
  void SetExtents(const char* property, long left, long right, long top, long bottom);

 private:
  Display* display_;
  Window window_;
  Cursor cursor_ = 0;
};

// Input through XTest, as a person would give it; each call waits until the server has it.
void MovePointer(Display* display, int x, int y);
void PressButton(Display* display, unsigned button, bool down);
void TapKey(Display* display, unsigned long keysym);

// Waits until `condition` holds, processing nothing; false after `seconds`.
template <typename Condition>
bool WaitUntil(Condition condition, double seconds = 5.0);

}  // namespace tesselink

#include <chrono>
#include <thread>

template <typename Condition>
bool tesselink::WaitUntil(Condition condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
