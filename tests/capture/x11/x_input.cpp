/*
 * Test helpers that make plain, coloured X windows at fixed places and send pointer and key input
 * through the XTest extension. A TestWindow blocks in its constructor until the server reports
 * MapNotify, so the window is mapped once construction returns. It owns the last cursor set on it
 * and frees that cursor when it is replaced or the window is destroyed. Each helper ends with
 * XSync, so the server has handled the request before the test checks anything.
 */
#include "capture/x11/x_input.hpp"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace tesselink {

TestWindow::TestWindow(Display* display, int x, int y, int width, int height, unsigned long rgb)
    : display_(display) {
  window_ =
      XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, rgb);
  XSelectInput(display, window_, StructureNotifyMask | ExposureMask);
  // Keep the window manager from moving it: the tests check where it is.
  XSizeHints hints{};
  hints.flags = USPosition | PPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(display, window_, &hints);
  XMapRaised(display, window_);
  XEvent event;
  // XWindowEvent takes only this window's StructureNotify events from the queue and blocks until
  // one arrives. ConfigureNotify and ReparentNotify events are skipped until MapNotify comes.
  do {
    XWindowEvent(display, window_, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  XSync(display, False);
}

TestWindow::~TestWindow() {
  XDestroyWindow(display_, window_);
  if (cursor_) XFreeCursor(display_, cursor_);
  XSync(display_, False);
}

void TestWindow::SetNamedCursor(const std::string& name) {
  const Cursor cursor = XcursorLibraryLoadCursor(display_, name.c_str());
  if (!cursor) throw std::runtime_error("the cursor theme has no cursor \"" + name + "\"");
  SetCursor(cursor);
}

void TestWindow::SetCursor(Cursor cursor) {
  XDefineCursor(display_, window_, cursor);
  // The new cursor is defined before the old one is freed, so the window never refers to a freed
  // cursor.
  if (cursor_) XFreeCursor(display_, cursor_);
  cursor_ = cursor;
  XSync(display_, False);
}

void TestWindow::SetExtents(const char* property, long left, long right, long top, long bottom) {
  const long values[4] = {left, right, top, bottom};
  XChangeProperty(display_, window_, XInternAtom(display_, property, False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(values), 4);
  XSync(display_, False);
}

void MovePointer(Display* display, int x, int y) {
  // Screen -1 means the current screen; x and y are root coordinates.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

void PressButton(Display* display, unsigned button, bool down) {
  XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
  XSync(display, False);
}

void TapKey(Display* display, unsigned long keysym) {
  const KeyCode keycode = XKeysymToKeycode(display, keysym);
  // Press and release in one call, so no key is left held down after the helper returns.
  XTestFakeKeyEvent(display, keycode, True, CurrentTime);
  XTestFakeKeyEvent(display, keycode, False, CurrentTime);
  XSync(display, False);
}

}  // namespace tesselink
