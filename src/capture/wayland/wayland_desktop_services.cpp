#include "capture/wayland/wayland_desktop_services.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "capture/capture_availability.hpp"
#include "capture/wayland/pipewire_streams.hpp"
#include "capture/wayland/screen_cast_portal.hpp"
#include "capture/wayland/session_bus.hpp"
#include "capture/wayland/theme_cursors.hpp"

namespace tesselink {
namespace {

// The window of a window source, as the grabber names it.
constexpr WindowId kSharedWindow = 1;
// The first picture of a stream comes at once; a desktop that sends none in this time is broken.
constexpr auto kFirstPictureTimeout = std::chrono::seconds(10);

constexpr const char* kIdleMonitorService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kIdleMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";

// GNOME's idle monitor: milliseconds since the last keyboard or pointer input.
std::optional<std::int64_t> GnomeIdleTime(sd_bus* bus) {
  BusError error;
  sd_bus_message* reply = nullptr;
  const int result =
      sd_bus_call_method(bus, kIdleMonitorService, kIdleMonitorPath, kIdleMonitorService,
                         "GetIdletime", error.Get(), &reply, "");
  const BusMessagePointer owner(reply);
  std::uint64_t idle = 0;
  if (result < 0 || sd_bus_message_read(reply, "t", &idle) < 0) return std::nullopt;
  return static_cast<std::int64_t>(idle);
}

// A value of the desktop's settings through the portal's Settings interface: a string or a
// 32-bit integer, as text; nothing when the desktop does not tell.
std::optional<std::string> DesktopSetting(sd_bus* bus, const char* group, const char* key) {
  BusError error;
  sd_bus_message* reply = nullptr;
  const int result = sd_bus_call_method(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.Settings", "Read", error.Get(), &reply, "ss", group, key);
  const BusMessagePointer owner(reply);
  if (result < 0) return std::nullopt;
  // Older portals wrap the value in a second variant.
  for (int depth = 0; depth < 2; ++depth) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(reply, &type, &contents) <= 0) return std::nullopt;
    if (type != 'v') break;
    if (sd_bus_message_enter_container(reply, 'v', contents) < 0) return std::nullopt;
  }
  char type = 0;
  if (sd_bus_message_peek_type(reply, &type, nullptr) <= 0) return std::nullopt;
  if (type == 's') {
    const char* text = nullptr;
    if (sd_bus_message_read(reply, "s", &text) < 0 || !text) return std::nullopt;
    return std::string(text);
  }
  if (type == 'i') {
    std::int32_t number = 0;
    if (sd_bus_message_read(reply, "i", &number) < 0) return std::nullopt;
    return std::to_string(number);
  }
  return std::nullopt;
}

// XCURSOR_THEME and XCURSOR_SIZE when set, else the desktop's settings, else the defaults.
CursorThemeChoice ChooseCursorTheme(sd_bus* bus) {
  CursorThemeChoice choice;
  const char* theme = std::getenv("XCURSOR_THEME");
  const char* size = std::getenv("XCURSOR_SIZE");
  if (theme && *theme) {
    choice.theme = theme;
  } else if (auto setting = DesktopSetting(bus, "org.gnome.desktop.interface", "cursor-theme")) {
    choice.theme = *setting;
  }
  std::optional<std::string> sizeText;
  if (size && *size) {
    sizeText = size;
  } else {
    sizeText = DesktopSetting(bus, "org.gnome.desktop.interface", "cursor-size");
  }
  if (sizeText) {
    const int parsed = std::atoi(sizeText->c_str());
    if (parsed > 0 && parsed <= 512) choice.size = parsed;
  }
  return choice;
}

// Copies `count` pixels of four bytes into three bytes each, red, green, blue. The offsets are
// constants here, so that the loop compiles to plain shuffles for the format at hand.
template <int kRed, int kGreen, int kBlue>
void CopyRgb(const std::uint8_t* in, std::uint8_t* out, int count) {
  for (int x = 0; x < count; ++x, in += 4, out += 3) {
    out[0] = in[kRed];
    out[1] = in[kGreen];
    out[2] = in[kBlue];
  }
}

using RowCopier = void (*)(const std::uint8_t*, std::uint8_t*, int);

// The row copier for the layout of a stream's pictures (see StreamPicture's offsets).
RowCopier RgbCopierFor(const StreamPicture& picture) {
  switch (picture.redOffset * 16 + picture.greenOffset * 4 + picture.blueOffset) {
    case 2 * 16 + 1 * 4 + 0:
      return CopyRgb<2, 1, 0>;  // BGRx, BGRA
    case 0 * 16 + 1 * 4 + 2:
      return CopyRgb<0, 1, 2>;  // RGBx, RGBA
    case 1 * 16 + 2 * 4 + 3:
      return CopyRgb<1, 2, 3>;  // xRGB, ARGB
    case 3 * 16 + 2 * 4 + 1:
      return CopyRgb<3, 2, 1>;  // xBGR, ABGR
    default:
      return nullptr;
  }
}

Rect Intersection(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

std::string WaylandCaptureUnavailableReason(const std::string& reason) {
  return "Screen capture in this Wayland session needs the desktop's screen-cast portal and "
         "PipeWire, and the portal does not answer (" +
         reason +
         "): install the Debian packages xdg-desktop-portal, the portal of your desktop "
         "(xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr) and "
         "pipewire, then log in again.";
}

struct WaylandDesktopServices::State {
  RestoreTokens tokens;
  BusPointer bus;  // settings and the idle monitor; each capture has a portal connection of its own
  bool idleMonitor = false;
  ScreenCastOffer offer;
  CaptureSource source = CaptureSource::kEntireDesktop;
  std::unique_ptr<ScreenCastPortal> portal;
  std::unique_ptr<PipeWireStreams> streams;
  std::vector<SharedStream> shared;
  bool cursorMetadata = false;
  ScreenPoint lastCursor;
  // Picture serials of earlier captures end below this, so that no two captures share one.
  std::uint64_t serialBase = 1;
};

WaylandDesktopServices::WaylandDesktopServices(RestoreTokens tokens)
    : state_(std::make_unique<State>()) {
  state_->tokens = std::move(tokens);
  try {
    state_->bus = OpenSessionBus();
    // Reads what the portal offers, which fails when there is none.
    state_->offer = ScreenCastPortal(OpenSessionBus()).Offer();
  } catch (const std::exception& e) {
    throw CaptureUnavailableError(WaylandCaptureUnavailableReason(e.what()));
  }
  state_->idleMonitor = GnomeIdleTime(state_->bus.get()).has_value();
}

WaylandDesktopServices::~WaylandDesktopServices() {
  EndCapture();
}

bool WaylandDesktopServices::RegisterHotKey(int, int) {
  // A Wayland desktop lets no program take keys from the others.
  return false;
}

void WaylandDesktopServices::UnregisterHotKey(int) {}

std::vector<int> WaylandDesktopServices::TakeHotKeyPresses() {
  return {};
}

DesktopCapabilities WaylandDesktopServices::Capabilities() const {
  DesktopCapabilities capabilities;
  capabilities.cursorAsData = state_->streams ? state_->cursorMetadata
                                              : (state_->offer.cursorModes & kPortalCursorMetadata);
  capabilities.inputIdleTime = state_->idleMonitor;
  capabilities.regionCrop = true;
  capabilities.desktopEndsCapture = true;
  return capabilities;
}

PrepareResult WaylandDesktopServices::PrepareCapture(CaptureSource source,
                                                     const std::function<bool()>& keepWaiting) {
  EndCapture();
  state_->source = source;
  const bool window =
      source == CaptureSource::kActiveWindow && (state_->offer.sourceTypes & kPortalWindowSource);
  const std::string kind = window ? "window" : "monitor";
  ScreenCastPortal::Request request;
  request.window = window;
  request.cursorMetadata = true;
  request.restoreToken = state_->tokens.Load(kind);
  std::optional<ScreenCastGrant> grant;
  try {
    state_->portal = std::make_unique<ScreenCastPortal>(OpenSessionBus());
    state_->offer = state_->portal->Offer();
    try {
      grant = state_->portal->Start(request, keepWaiting);
    } catch (const std::runtime_error&) {
      if (request.restoreToken.empty()) throw;
      // A desktop may refuse a revoked or stale token rather than ignore it: ask the user
      // instead. (A dialog the user cancels is an answer, and is not asked again.)
      state_->tokens.Save(kind, {});
      request.restoreToken.clear();
      state_->portal = std::make_unique<ScreenCastPortal>(OpenSessionBus());
      grant = state_->portal->Start(request, keepWaiting);
    }
  } catch (const std::exception& e) {
    state_->portal.reset();
    throw CaptureUnavailableError(std::string("The desktop could not share the screen: ") +
                                  e.what());
  }
  if (!grant) {
    state_->portal.reset();
    return PrepareResult::kCancelled;
  }
  if (!grant->restoreToken.empty()) state_->tokens.Save(kind, grant->restoreToken);
  state_->shared = grant->streams;
  state_->cursorMetadata = state_->offer.cursorModes & kPortalCursorMetadata;
  std::vector<std::uint32_t> nodes;
  for (const SharedStream& stream : state_->shared) nodes.push_back(stream.node);
  try {
    state_->streams = std::make_unique<PipeWireStreams>(std::move(grant->pipeWire), nodes);
  } catch (const std::exception& e) {
    EndCapture();
    throw CaptureUnavailableError(std::string("Cannot receive the shared screen: ") + e.what());
  }
  if (!state_->streams->WaitForPictures(kFirstPictureTimeout, keepWaiting)) {
    std::optional<std::string> failure = state_->streams->Failure();
    const bool gaveUp = keepWaiting && !keepWaiting();
    EndCapture();
    if (gaveUp && !failure) return PrepareResult::kCancelled;
    throw CaptureUnavailableError(
        failure.value_or("The desktop shared the screen but sent no picture of it"));
  }
  return PrepareResult::kReady;
}

void WaylandDesktopServices::EndCapture() {
  if (state_->streams) state_->serialBase += state_->streams->PicturesReceived() + 1;
  state_->streams.reset();
  state_->portal.reset();  // closes the session
  state_->shared.clear();
}

std::optional<std::string> WaylandDesktopServices::CaptureEnded() {
  if (!state_->portal) return std::nullopt;
  if (state_->portal->Closed()) return "The desktop stopped sharing the screen";
  if (state_->streams) return state_->streams->Failure();
  return std::nullopt;
}

std::optional<CursorImage> WaylandDesktopServices::CursorInformation() {
  // Without metadata the cursor is in the pixels, and a frame's own cursor is "None".
  if (!state_->streams) return CursorImage{};
  for (std::size_t i = 0; i < state_->streams->Count(); ++i) {
    const StreamCursor cursor = state_->streams->Cursor(i);
    if (cursor.known && cursor.onStream) return cursor.picture;
  }
  return CursorImage{};
}

SystemCursorSet WaylandDesktopServices::LoadSystemCursors() {
  return LoadThemeCursors(ChooseCursorTheme(state_->bus.get()));
}

ScreenPoint WaylandDesktopServices::CursorPosition() {
  if (!state_->streams) return state_->lastCursor;
  for (std::size_t i = 0; i < state_->streams->Count() && i < state_->shared.size(); ++i) {
    const StreamCursor cursor = state_->streams->Cursor(i);
    if (cursor.known && cursor.onStream) {
      const Rect& place = state_->shared[i].rect;
      state_->lastCursor = {place.left + cursor.x, place.top + cursor.y};
      break;
    }
  }
  return state_->lastCursor;
}

unsigned WaylandDesktopServices::MouseButtonsDown() {
  return 0;  // Wayland tells no program about buttons pressed over other programs' windows
}

WindowId WaylandDesktopServices::ForegroundWindow() {
  if (state_->shared.size() == 1 && state_->shared[0].sourceType == kPortalWindowSource) {
    return kSharedWindow;
  }
  return 0;
}

std::optional<Rect> WaylandDesktopServices::WindowRect(WindowId window) {
  if (window != kSharedWindow || ForegroundWindow() != kSharedWindow) return std::nullopt;
  return VirtualScreen();
}

std::optional<Rect> WaylandDesktopServices::WindowFrameBounds(WindowId window) {
  return WindowRect(window);
}

Rect WaylandDesktopServices::VirtualScreen() {
  if (state_->shared.empty()) return Rect{};
  Rect bounds;
  bool first = true;
  for (std::size_t i = 0; i < state_->shared.size(); ++i) {
    Rect place = state_->shared[i].rect;
    // A stream whose size the portal did not tell has the size of its pictures.
    if ((place.Width() <= 0 || place.Height() <= 0) && state_->streams) {
      if (const auto picture = state_->streams->Picture(i)) {
        place.right = place.left + picture->width;
        place.bottom = place.top + picture->height;
      }
    }
    if (place.Width() <= 0 || place.Height() <= 0) continue;
    bounds = first
                 ? place
                 : Rect{std::min(bounds.left, place.left), std::min(bounds.top, place.top),
                        std::max(bounds.right, place.right), std::max(bounds.bottom, place.bottom)};
    first = false;
  }
  return bounds;
}

ScreenPicture WaylandDesktopServices::GrabScreen(const Rect& area) {
  if (area.Width() <= 0 || area.Height() <= 0) {
    throw std::invalid_argument("The area to capture is empty");
  }
  ScreenPicture picture;
  picture.width = area.Width();
  picture.height = area.Height();
  picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, 0);
  if (!state_->streams) return picture;
  for (std::size_t i = 0; i < state_->streams->Count() && i < state_->shared.size(); ++i) {
    const auto source = state_->streams->Picture(i);
    if (!source) continue;
    const Rect& place = state_->shared[i].rect;
    // The stream's picture at its place; a picture that differs in size from the place the
    // portal told (a change of resolution) is taken from its top-left corner.
    const Rect shown{place.left, place.top, place.left + source->width, place.top + source->height};
    const Rect part = Intersection(area, shown);
    const RowCopier copy = RgbCopierFor(*source);
    if (part.Width() <= 0 || part.Height() <= 0 || !copy) continue;
    for (int y = part.top; y < part.bottom; ++y) {
      std::uint8_t* out =
          picture.rgb.data() +
          (static_cast<std::size_t>(y - area.top) * picture.width + (part.left - area.left)) * 3;
      copy(source->At(part.left - place.left, y - place.top), out, part.Width());
    }
  }
  return picture;
}

std::optional<std::uint64_t> WaylandDesktopServices::PictureSerial() {
  // The streams send a picture only when the screen changed: their count is the serial.
  if (!state_->streams) return std::nullopt;
  return state_->serialBase + state_->streams->PicturesReceived();
}

void WaylandDesktopServices::RequestFreshPicture() {
  if (state_->streams) state_->streams->RequestCurrentPictures();
}

std::int64_t WaylandDesktopServices::IdleMilliseconds() {
  if (state_->idleMonitor) {
    if (const auto idle = GnomeIdleTime(state_->bus.get())) return *idle;
  }
  if (!state_->streams) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               state_->streams->LastChange())
      .count();
}

void WaylandDesktopServices::SetDesktopComposition(bool) {
  // A Wayland compositor always composes; there is nothing to switch.
}

}  // namespace tesselink
