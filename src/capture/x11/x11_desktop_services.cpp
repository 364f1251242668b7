/*
 * Provides the desktop services on an X server. OpenX11Desktop opens a display (the given name,
 * else DISPLAY) and Borrow wraps one the caller already has; both first run CheckSession, which
 * lets CaptureUnavailableReason turn the session down from facts such as a Wayland session or an
 * Xwayland server. State holds the display with a ScreenReader, the HotKeyGrabs and the extension
 * flags and atoms probed once at construction, and each call then asks the server directly. An
 * owned display gets I/O error handlers that set State::lost instead of ending the program, and
 * calls check it through ThrowIfLost. A borrowed display leaves event reading to its owner, who
 * passes key presses to HotKeyOfKeyPress or HotKeyOfXcbEvent.
 */
#include "capture/x11/x11_desktop_services.hpp"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "capture/capture_availability.hpp"
#include "capture/cursor_classifier.hpp"
#include "capture/x11/hotkey_grabs.hpp"
#include "capture/x11/screen_reader.hpp"
#include "capture/x11/xlib_support.hpp"

namespace tesselink {
namespace {

// Cursor pixels come premultiplied by their alpha; the model keeps straight colours.
Colour StraightColour(std::uint32_t argb) {
  const std::uint32_t a = (argb >> 24) & 0xFF;
  std::uint32_t r = (argb >> 16) & 0xFF;
  std::uint32_t g = (argb >> 8) & 0xFF;
  std::uint32_t b = argb & 0xFF;
  // A fully transparent pixel has no colour left to recover.
  if (a == 0) return Colour{0, 0, 0, 0};
  if (a < 255) {
    // Divides by alpha with rounding: a = 128 and premultiplied r = 64 give (16320 + 64) / 128 =
    // 128; the clamp covers channels larger than their alpha.
    r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
    g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
    b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
  }
  return Colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}

// Templated on the pixel type because XFixes hands cursor pixels as unsigned long and Xcursor as
// XcursorPixel; only the low 32 bits, ARGB, are used, and `pixels` must hold width * height
// values.
template <typename Pixel>
PixelImage CursorPixels(int width, int height, const Pixel* pixels) {
  PixelImage image(width, height);
  auto out = image.Pixels();
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = StraightColour(static_cast<std::uint32_t>(pixels[i]));
  }
  return image;
}

bool WaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Either sign is enough: a session type of "wayland" or a non-empty WAYLAND_DISPLAY.
  return (type && std::string_view(type) == "wayland") || (wayland && *wayland);
}

// Xwayland announces itself by an extension of its name (recent servers) and by the names of its
// RandR outputs (all servers).
bool IsXwayland(Display* display) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) return true;
  if (!XQueryExtension(display, "RANDR", &opcode, &event, &error)) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (!resources) return false;
  bool xwayland = false;
  for (int i = 0; i < resources->noutput && !xwayland; ++i) {
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
      xwayland = std::string_view(output->name, static_cast<std::size_t>(output->nameLen))
                     .starts_with("XWAYLAND");
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(resources);
  return xwayland;
}

void CheckSession(Display* display, const std::string& displayName) {
  SessionFacts facts;
  facts.waylandSession = WaylandSession();
  facts.displayName = displayName;
  facts.displayOpened = display != nullptr;
  // IsXwayland is only asked of a display that opened.
  facts.xServerIsXwayland = display && IsXwayland(display);
  if (const auto reason = CaptureUnavailableReason(facts)) throw CaptureUnavailableError(*reason);
}

// A 32-bit property of a window: up to `count` items, or nothing when it is missing.
std::optional<std::vector<long>> CardinalProperty(Display* display, Window window, Atom property,
                                                  Atom type, long count) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, count, False, type,
                                        &actualType, &format, &items, &after, &data);
  XPointer<unsigned char> owned(data);
  // A property of another type or format, or an empty one, counts as missing; `owned` frees the
  // data on every path.
  if (status != Success || actualType != type || format != 32 || items == 0) return std::nullopt;
  const auto* values = reinterpret_cast<const long*>(data);  // format 32 comes as longs
  return std::vector<long>(values, values + items);
}

// Xlib ends the program when its connection to the server breaks, unless the handlers hand
// control back; the display is then marked, every later request fails at once, and the calls
// of the services raise DesktopLostError, so that a recording keeps what it has.
int KeepRunningAfterIoError(Display*) {
  return 0;
}

void MarkDisplayLost(Display*, void* lost) {
  *static_cast<bool*>(lost) = true;
}

}  // namespace

// Members are built in declaration order, so reader and hotKeys are made from the display after
// root; the services' destructor destroys the whole State before it closes an owned display.
struct X11DesktopServices::State {
  Display* display;
  bool owned;
  bool lost = false;
  Window root;
  ScreenReader reader;
  HotKeyGrabs hotKeys;
  bool fixes = false;
  bool input2 = false;
  bool screenSaver = false;
  bool randrMonitors = false;
  Atom activeWindow;
  Atom frameExtents;
  Atom clientShadows;

  State(Display* d, bool own)
      : display(d),
        owned(own),
        root(DefaultRootWindow(d)),
        reader(d),
        hotKeys(d),
        activeWindow(XInternAtom(d, "_NET_ACTIVE_WINDOW", False)),
        frameExtents(XInternAtom(d, "_NET_FRAME_EXTENTS", False)),
        clientShadows(XInternAtom(d, "_GTK_FRAME_EXTENTS", False)) {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Version 2 or later is required, the version whose cursor images carry names.
    fixes = XFixesQueryExtension(display, &event, &error) &&
            XFixesQueryVersion(display, &major, &minor) && major >= 2;
    int opcode = 0;
    // XIQueryVersion takes the version this client asks for and fails when the server does not
    // support XInput 2.0.
    major = 2;
    minor = 0;
    input2 = XQueryExtension(display, "XInputExtension", &opcode, &event, &error) &&
             XIQueryVersion(display, &major, &minor) == Success;
    screenSaver = XScreenSaverQueryExtension(display, &event, &error);
    major = 0;
    minor = 0;
    // XRRGetMonitors, used by VirtualScreen, needs RandR 1.5.
    randrMonitors = XRRQueryExtension(display, &event, &error) &&
                    XRRQueryVersion(display, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 5));
  }
};

std::unique_ptr<X11DesktopServices> OpenX11Desktop(const std::string& displayName) {
  const char* fromEnvironment = std::getenv("DISPLAY");
  const std::string name =
      !displayName.empty() ? displayName : (fromEnvironment ? fromEnvironment : "");
  // With no name from either source the display stays null, and CheckSession is told it did not
  // open.
  Display* display = name.empty() ? nullptr : XOpenDisplay(name.c_str());
  try {
    CheckSession(display, name);
  } catch (...) {
    // Closed here because only a successful return hands the display over to the services.
    if (display) XCloseDisplay(display);
    throw;
  }
  return std::make_unique<X11DesktopServices>(X11DesktopServices::Passkey(), display, true);
}

std::unique_ptr<X11DesktopServices> X11DesktopServices::Borrow(_XDisplay* display) {
  CheckSession(display, display ? DisplayString(display) : "");
  // A borrowed display is never closed by the services and gets no error handlers.
  return std::make_unique<X11DesktopServices>(Passkey(), display, false);
}

X11DesktopServices::X11DesktopServices(Passkey, _XDisplay* display, bool owned)
    : state_(std::make_unique<State>(display, owned)) {
  if (owned) {
    // The I/O error handler is global to Xlib and the exit handler belongs to this display; a
    // borrowed display keeps whatever handlers its owner set.
    XSetIOErrorHandler(KeepRunningAfterIoError);
    XSetIOErrorExitHandler(display, MarkDisplayLost, &state_->lost);
  }
}

void X11DesktopServices::ThrowIfLost() const {
  // Only an owned display passes a pointer to `lost`, so for a borrowed one this never throws.
  if (state_->lost) {
    throw DesktopLostError("The X display " + std::string(DisplayString(state_->display)) +
                           " went away");
  }
}

X11DesktopServices::~X11DesktopServices() {
  Display* display = state_->display;
  const bool owned = state_->owned;
  state_.reset();  // ungrabs the keys and detaches shared memory first
  if (owned) XCloseDisplay(display);
}

bool X11DesktopServices::RegisterHotKey(int id, int virtualKey) {
  const bool registered = state_->hotKeys.Register(id, virtualKey);
  // Checked after the call, so a request that failed on a broken connection raises
  // DesktopLostError instead of returning a plain false.
  ThrowIfLost();
  return registered;
}

void X11DesktopServices::UnregisterHotKey(int id) {
  state_->hotKeys.Unregister(id);
  ThrowIfLost();
}

std::vector<int> X11DesktopServices::TakeHotKeyPresses() {
  std::vector<int> pressed;
  if (!state_->owned) return pressed;  // the owner of the display reads its events
  // Drains every queued event in one call; events other than key presses are discarded.
  while (XPending(state_->display) > 0) {
    XEvent event;
    XNextEvent(state_->display, &event);
    if (event.type != KeyPress) continue;
    if (const auto id = HotKeyOfKeyPress(event.xkey.keycode, event.xkey.state)) {
      pressed.push_back(*id);
    }
  }
  ThrowIfLost();
  return pressed;
}

std::optional<int> X11DesktopServices::HotKeyOfKeyPress(unsigned keycode, unsigned state) const {
  return state_->hotKeys.IdOfKeyPress(keycode, state);
}

std::optional<int> X11DesktopServices::HotKeyOfXcbEvent(const void* event) const {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  // The top bit of the type marks an event that another client sent; a hotkey is never one.
  if (!generic || generic->response_type != XCB_KEY_PRESS) return std::nullopt;
  const auto* press = static_cast<const xcb_key_press_event_t*>(event);
  return HotKeyOfKeyPress(press->detail, press->state);
}

std::optional<CursorImage> X11DesktopServices::CursorInformation() {
  if (!state_->fixes) return std::nullopt;
  XPointer<XFixesCursorImage> image(XFixesGetCursorImage(state_->display));
  // Checked before the null test, so a broken connection raises instead of looking like a missing
  // cursor.
  ThrowIfLost();
  if (!image) return std::nullopt;
  CursorImage cursor;
  if (image->name) cursor.name = image->name;
  cursor.hotX = image->xhot;
  cursor.hotY = image->yhot;
  cursor.image = CursorPixels(image->width, image->height, image->pixels);
  return cursor;
}

SystemCursorSet X11DesktopServices::LoadSystemCursors() {
  const char* theme = XcursorGetTheme(state_->display);
  const int size = XcursorGetDefaultSize(state_->display);
  SystemCursorSet set;
  // Each entry lists alternative theme names for one standard cursor, in order of preference.
  for (const auto& names : ThemeNamesOfStandardCursors()) {
    // Added before any name loads, so a cursor the theme lacks leaves an empty entry and the set
    // keeps the order of ThemeNamesOfStandardCursors.
    std::vector<CursorImage>& pictures = set.emplace_back();
    for (const std::string_view name : names) {
      XcursorImages* images = XcursorLibraryLoadImages(std::string(name).c_str(), theme, size);
      if (!images) continue;
      // Takes every image of the first name that loads, for example animation frames; the break
      // skips the remaining names.
      for (int i = 0; i < images->nimage; ++i) {
        const XcursorImage& image = *images->images[i];
        pictures.push_back(CursorImage{std::string(name), static_cast<int>(image.xhot),
                                       static_cast<int>(image.yhot),
                                       CursorPixels(static_cast<int>(image.width),
                                                    static_cast<int>(image.height), image.pixels)});
      }
      XcursorImagesDestroy(images);
      break;
    }
  }
  return set;
}

namespace {

// The pointer as the core protocol reports it: its place on the root window and the state of
// the buttons and modifiers.
struct CorePointer {
  int rootX = 0;
  int rootY = 0;
  unsigned mask = 0;
};

CorePointer QueryCorePointer(Display* display, Window root) {
  Window rootReturn = 0;
  Window child = 0;
  int x = 0;
  int y = 0;
  CorePointer pointer;
  XQueryPointer(display, root, &rootReturn, &child, &pointer.rootX, &pointer.rootY, &x, &y,
                &pointer.mask);
  return pointer;
}

}  // namespace

ScreenPoint X11DesktopServices::CursorPosition() {
  const CorePointer pointer = QueryCorePointer(state_->display, state_->root);
  ThrowIfLost();
  return {pointer.rootX, pointer.rootY};
}

unsigned X11DesktopServices::MouseButtonsDown() {
  Display* display = state_->display;
  if (state_->input2) {
    // The core protocol has no state bits for the extra buttons (8 and 9); XInput 2 has.
    int pointer = 0;
    if (XIGetClientPointer(display, None, &pointer)) {
      Window rootReturn = 0;
      Window child = 0;
      double rootX = 0;
      double rootY = 0;
      double x = 0;
      double y = 0;
      XIButtonState buttons{};
      XIModifierState modifiers{};
      XIGroupState group{};
      if (XIQueryPointer(display, pointer, state_->root, &rootReturn, &child, &rootX, &rootY, &x,
                         &y, &buttons, &modifiers, &group)) {
        // Frees the button mask that XIQueryPointer allocates.
        XPointer<unsigned char> mask(buttons.mask);
        auto down = [&](int button) {
          // The mask holds mask_len bytes; a button beyond it counts as up.
          return button < buttons.mask_len * 8 && XIMaskIsSet(buttons.mask, button);
        };
        unsigned result = 0;
        // X numbers the middle button 2 and the right button 3, hence the crossed order.
        if (down(1)) result |= kLeftButton;
        if (down(3)) result |= kRightButton;
        if (down(2)) result |= kMiddleButton;
        if (down(8)) result |= kFirstExtraButton;
        if (down(9)) result |= kSecondExtraButton;
        ThrowIfLost();
        return result;
      }
    }
  }
  // The core protocol is the fallback when XInput 2 is missing or its query fails; the extra
  // buttons then always read as up.
  const unsigned mask = QueryCorePointer(display, state_->root).mask;
  ThrowIfLost();
  unsigned result = 0;
  if (mask & Button1Mask) result |= kLeftButton;
  if (mask & Button3Mask) result |= kRightButton;
  if (mask & Button2Mask) result |= kMiddleButton;
  return result;
}

WindowId X11DesktopServices::ForegroundWindow() {
  Display* display = state_->display;
  if (const auto active =
          CardinalProperty(display, state_->root, state_->activeWindow, XA_WINDOW, 1)) {
    // A value of 0 falls through to the focus search.
    if ((*active)[0] != 0) return static_cast<WindowId>((*active)[0]);
  }
  // No window manager tells: the top-level window that holds the keyboard focus.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // No focus, the pointer-root focus mode or the root itself gives 0.
  if (focus == None || focus == PointerRoot || focus == state_->root) return 0;
  ErrorTrap trap(display);
  Window window = focus;
  // Climbs parents until the parent is the root, which yields the root's child that contains the
  // focus, such as a window manager's frame around the client.
  for (;;) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    XPointer<Window> owned(children);
    if (parent == root || parent == 0) break;
    window = parent;
  }
  // An error during the walk, such as a window destroyed meanwhile, gives 0.
  return trap.Failed() ? 0 : static_cast<WindowId>(window);
}

std::optional<Rect> X11DesktopServices::WindowRect(WindowId id) {
  if (id == 0) return std::nullopt;
  Display* display = state_->display;
  const auto window = static_cast<Window>(id);
  ErrorTrap trap(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, window, state_->root, 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  const int border = attributes.border_width;
  // XTranslateCoordinates gives the origin inside the border, so the border width is added on each
  // side.
  Rect rect{x - border, y - border, x + attributes.width + border, y + attributes.height + border};
  // Decorations that the window manager draws around the window.
  if (const auto frame = CardinalProperty(display, window, state_->frameExtents, XA_CARDINAL, 4);
      frame && frame->size() == 4) {
    // _NET_FRAME_EXTENTS lists left, right, top, bottom: a window at 100,50 of 800 x 600 with
    // extents 2, 2, 30, 2 becomes 98,20 to 902,652.
    rect.left -= static_cast<int>((*frame)[0]);
    rect.right += static_cast<int>((*frame)[1]);
    rect.top -= static_cast<int>((*frame)[2]);
    rect.bottom += static_cast<int>((*frame)[3]);
  }
  // A window that vanished between the requests gives nothing rather than a partial rect.
  if (trap.Failed()) return std::nullopt;
  return rect;
}

std::optional<Rect> X11DesktopServices::WindowFrameBounds(WindowId id) {
  std::optional<Rect> rect = WindowRect(id);
  if (!rect) return std::nullopt;
  // A window that draws its own decorations keeps a margin for its shadow and says how wide.
  ErrorTrap trap(state_->display);
  if (const auto shadow = CardinalProperty(state_->display, static_cast<Window>(id),
                                           state_->clientShadows, XA_CARDINAL, 4);
      shadow && shadow->size() == 4) {
    // _GTK_FRAME_EXTENTS uses the same left, right, top, bottom order, but its margins move the
    // edges inward.
    Rect inner{rect->left + static_cast<int>((*shadow)[0]),
               rect->top + static_cast<int>((*shadow)[2]),
               rect->right - static_cast<int>((*shadow)[1]),
               rect->bottom - static_cast<int>((*shadow)[3])};
    // Margins that would leave no area keep the outer rect.
    if (inner.Width() > 0 && inner.Height() > 0) rect = inner;
  }
  if (trap.Failed()) return std::nullopt;
  return rect;
}

Rect X11DesktopServices::VirtualScreen() {
  Display* display = state_->display;
  Rect bounds{0, 0, DisplayWidth(display, DefaultScreen(display)),
              DisplayHeight(display, DefaultScreen(display))};
  // Without RandR 1.5 the default screen's size, from 0,0, stands for the desktop.
  if (!state_->randrMonitors) return bounds;
  int count = 0;
  // True asks for the active monitors only.
  XRRMonitorInfo* monitors = XRRGetMonitors(display, state_->root, True, &count);
  if (!monitors) return bounds;
  // No monitors keeps the screen size.
  if (count > 0) {
    // Example: monitors at 0,0 of 1920 x 1080 and at 1920,-200 of 1280 x 1024 give left 0, top
    // -200, right 3200, bottom 1080.
    bounds = Rect{monitors[0].x, monitors[0].y, monitors[0].x + monitors[0].width,
                  monitors[0].y + monitors[0].height};
    for (int i = 1; i < count; ++i) {
      bounds.left = std::min(bounds.left, monitors[i].x);
      bounds.top = std::min(bounds.top, monitors[i].y);
      bounds.right = std::max(bounds.right, monitors[i].x + monitors[i].width);
      bounds.bottom = std::max(bounds.bottom, monitors[i].y + monitors[i].height);
    }
  }
  XRRFreeMonitors(monitors);
  return bounds;
}

ScreenPicture X11DesktopServices::GrabScreen(const Rect& area) {
  ThrowIfLost();
  try {
    ScreenPicture picture = state_->reader.Read(area);
    ThrowIfLost();
    return picture;
  } catch (const DesktopLostError&) {
    throw;
  } catch (...) {
    ThrowIfLost();  // a read that failed because the server went away says so
    throw;
  }
}

bool X11DesktopServices::UsesSharedMemory() const {
  return state_->reader.UsesSharedMemory();
}

std::int64_t X11DesktopServices::IdleMilliseconds() {
  // Without the screen saver extension, or when the query fails, idle time reads as 0; otherwise
  // it is the server's idle count in milliseconds.
  if (!state_->screenSaver) return 0;
  XPointer<XScreenSaverInfo> info(XScreenSaverAllocInfo());
  const bool queried = info && XScreenSaverQueryInfo(state_->display, state_->root, info.get());
  ThrowIfLost();
  if (!queried) return 0;
  return static_cast<std::int64_t>(info->idle);
}

void X11DesktopServices::SetDesktopComposition(bool) {
  // X11 has no desktop-wide switch for composition; a compositor is a program of its own.
}

// Window bounds, mouse buttons, global hotkeys and region crops are reported as always available;
// cursor data needs XFixes and idle time the screen saver extension.
DesktopCapabilities X11DesktopServices::Capabilities() const {
  DesktopCapabilities capabilities;
  capabilities.windowBounds = true;
  capabilities.cursorShapeNames = state_->fixes;
  capabilities.cursorAsData = state_->fixes;
  capabilities.mouseButtons = true;
  capabilities.inputIdleTime = state_->screenSaver;
  capabilities.globalHotKeys = true;
  capabilities.regionCrop = true;
  return capabilities;
}

}  // namespace tesselink
