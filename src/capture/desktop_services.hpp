#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/drawing.hpp"
#include "model/raster.hpp"

namespace tesselink {

// A position in screen pixels; the virtual screen may start at negative coordinates.
struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Screen pixels without the mouse cursor: 8-bit red, green and blue, rows top first, no padding.
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The mouse cursor as the desktop shows it. `image` holds straight (not premultiplied) RGBA
// pixels; an empty image, or one whose pixels are all transparent, is a hidden cursor.
struct CursorImage {
  // The name the cursor theme gives the shape ("left_ptr", "text" ...); empty for a cursor that
  // an application made from its own pixels.
  std::string name;
  int hotX = 0;
  int hotY = 0;
  PixelImage image;

  bool operator==(const CursorImage&) const = default;
};

// The 14 standard shapes "Arrow" to "Help" of the current cursor theme, in vocabulary order,
// each with every picture of an animated shape. A shape the theme lacks has no picture.
using SystemCursorSet = std::vector<std::vector<CursorImage>>;

// Mouse buttons, as a bit set.
enum MouseButton : unsigned {
  kLeftButton = 1,
  kRightButton = 2,
  kMiddleButton = 4,
  kFirstExtraButton = 8,
  kSecondExtraButton = 16,
};

// The desktop went away while it was used (the X server ended, the session closed): raised by
// any call of DesktopServices from then on. What was captured before stays good.
class DesktopLostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A top-level window of the desktop; 0 is none.
using WindowId = std::uint64_t;

// What a desktop can give to a capture. X11 gives everything; a Wayland desktop shows a program
// only what the user shares with it, and tells less about input.
struct DesktopCapabilities {
  // Where the active window is (WindowRect, WindowFrameBounds), so that a part of the screen
  // can be cut out; without it "Active window" records what the user shares.
  bool windowBounds = false;
  // The cursor's shape as a theme name; without it the shape is recognised by its picture.
  bool cursorShapeNames = false;
  // Whether the cursor is data apart from the picture at all; without it the cursor is in the
  // pixels and every frame's type is "None".
  bool cursorAsData = false;
  // MouseButtonsDown; without it no frame is marked as clicked.
  bool mouseButtons = false;
  // IdleMilliseconds counts from the last keyboard or mouse input; without it, from the last
  // change of the picture or the cursor.
  bool inputIdleTime = false;
  // RegisterHotKey takes keys whichever window is active.
  bool globalHotKeys = false;
  // GrabScreen takes any rectangle of the screen (--area X,Y,WxH, a window's part).
  bool regionCrop = false;
  // The desktop can end a capture itself (its own "stop sharing" control); CaptureEnded says so.
  bool desktopEndsCapture = false;
};

// What a capture records, as the user chose it.
enum class CaptureSource { kActiveWindow, kEntireDesktop };

// The outcome of preparing a capture.
enum class PrepareResult {
  kReady,      // the screen can be grabbed now
  kCancelled,  // the user declined to share the screen; nothing was recorded
};

// The desktop services that capture relies on. One implementation talks to the X server
// (capture/x11); tests replace it with a fake. All calls come from one thread. Any call raises
// DesktopLostError once the desktop has gone away.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // Makes `virtualKey` (see virtual_keys.hpp) fire hotkey `id` whichever window is active, or
  // moves `id` to that key, and tells whether it does: false for a key that no keyboard key
  // matches or that another program holds, which then leaves `id` without a key, so that the
  // caller can say so instead of promising a key that does nothing.
  virtual bool RegisterHotKey(int id, int virtualKey) = 0;
  // The hotkey no longer fires; nothing happens when it is not registered.
  virtual void UnregisterHotKey(int id) = 0;
  // Ids of the hotkeys pressed since the last call, oldest first, for programs that have no
  // window event loop of their own (a window receives them as events instead).
  virtual std::vector<int> TakeHotKeyPresses() = 0;

  // The cursor shown now, or nothing when it cannot be read.
  virtual std::optional<CursorImage> CursorInformation() = 0;
  // The standard shapes of the current cursor theme; loaded once when capture starts up.
  virtual SystemCursorSet LoadSystemCursors() = 0;
  // The mouse position in screen pixels.
  virtual ScreenPoint CursorPosition() = 0;
  // The MouseButton bits of the buttons held down at this moment.
  virtual unsigned MouseButtonsDown() = 0;

  // The active window, or 0.
  virtual WindowId ForegroundWindow() = 0;
  // The window's rectangle in screen pixels with its frame and any shadow it draws itself,
  // or nothing when the window has gone.
  virtual std::optional<Rect> WindowRect(WindowId window) = 0;
  // The visible window: frame included, client-drawn shadows left out. Nothing when unknown.
  virtual std::optional<Rect> WindowFrameBounds(WindowId window) = 0;
  // The bounding rectangle of all monitors.
  virtual Rect VirtualScreen() = 0;

  // The pixels of `area` (screen pixels, inside or partly outside the screen; what lies outside
  // is black), without the mouse cursor.
  virtual ScreenPicture GrabScreen(const Rect& area) = 0;
  // A number that changes whenever the screen may show something new, for desktops that
  // deliver pictures only when something changed (damage-driven streams): while it stays the
  // same, GrabScreen would give the same pixels again, so the last picture can be repeated
  // without reading or encoding it. Never the same number for two different pictures, also
  // across captures. Nothing when the desktop cannot tell; every grab then reads the screen.
  virtual std::optional<std::uint64_t> PictureSerial() { return std::nullopt; }
  // Asks a desktop that sends pictures only when something changed (PictureSerial) for a
  // picture of the screen as it is now. Such a desktop need not send the screen once a window
  // went away (the countdown notice): it may count nothing as changed, or drop the last picture
  // of an animation as too soon after the one before, and its latest picture then still shows
  // the window. Returns at once: the picture comes later, with a new PictureSerial. Nothing to
  // do where every grab reads the screen.
  virtual void RequestFreshPicture() {}
  // Milliseconds since the last keyboard or mouse input; may be negative when the clocks differ.
  virtual std::int64_t IdleMilliseconds() = 0;
  // Switches desktop composition; a desktop without such a switch does nothing.
  virtual void SetDesktopComposition(bool on) = 0;

  virtual DesktopCapabilities Capabilities() const = 0;
  // Runs before the countdown, so that whatever the desktop asks the user (which screen or
  // window to share) comes before the seconds the user has to get ready. `keepWaiting` is called
  // a few times a second while the desktop waits for the user; returning false gives up (and
  // counts as cancelled). A desktop that asks nothing is ready at once. Raises
  // CaptureUnavailableError when the desktop cannot record.
  virtual PrepareResult PrepareCapture(CaptureSource /*source*/,
                                       const std::function<bool()>& /*keepWaiting*/) {
    return PrepareResult::kReady;
  }
  // After the last frame: releases what PrepareCapture set up. Nothing when none.
  virtual void EndCapture() {}
  // Why the capture cannot go on (the desktop stopped sharing the screen, the compositor or the
  // stream went away), or nothing while it can. Frames taken so far stay valid.
  virtual std::optional<std::string> CaptureEnded() { return std::nullopt; }
};

}  // namespace tesselink
