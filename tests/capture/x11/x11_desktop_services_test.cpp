// The X11 desktop services against a real X server (Xvfb with openbox), driven with XTest.

// gtest before Xlib, whose macros (None, Bool ...) would clash with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
// clang-format on

#include <array>
#include <cstring>
#include <memory>
#include <thread>

#include "capture/capture_availability.hpp"
#include "capture/cursor_classifier.hpp"
#include "capture/frame_grabber.hpp"
#include "capture/virtual_keys.hpp"
#include "capture/x11/x11_desktop_services.hpp"
#include "capture/x11/x_input.hpp"
#include "capture/x11/x_session.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

class X11DesktopServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!XvfbAvailable()) return;
    session_ = std::make_unique<XSession>(XSession::Options{1280, 800, true});
  }
  static void TearDownTestSuite() { session_.reset(); }

  void SetUp() override {
    if (!session_) GTEST_SKIP() << "Xvfb is not installed";
    services_ = OpenX11Desktop(session_->Name());
  }

  Display* Client() const { return session_->Display(); }

  // The hotkey presses that a tap of `keysym` brings. A sentinel hotkey tapped after it marks
  // the end, so that a key that fires nothing is told at once.
  std::vector<int> PressesAfter(unsigned long keysym) {
    constexpr int kSentinel = 99;
    services_->RegisterHotKey(kSentinel, KeyNameToVirtualKey("F12"));
    TapKey(Client(), keysym);
    TapKey(Client(), XK_F12);
    std::vector<int> presses;
    const bool ended = WaitUntil([&] {
      for (int id : services_->TakeHotKeyPresses()) {
        if (id == kSentinel) return true;
        presses.push_back(id);
      }
      return false;
    });
    EXPECT_TRUE(ended) << "the sentinel hotkey did not arrive";
    return presses;
  }

  // The cursor type with the pointer at (x, y).
  std::string TypeAt(int x, int y) {
    MovePointer(Client(), x, y);
    return CursorTypeName(services_->CursorInformation(), systemCursors_);
  }

  static std::unique_ptr<XSession> session_;
  std::unique_ptr<X11DesktopServices> services_;
  SystemCursorSet systemCursors_;
};

std::unique_ptr<XSession> X11DesktopServicesTest::session_;

TEST_F(X11DesktopServicesTest, HotKeysFireTheirIdsWithOrWithoutLockKeys) {
  services_->RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey("Escape"));
  services_->RegisterHotKey(kFrameHotKeyId, KeyNameToVirtualKey("F9"));
  EXPECT_EQ(PressesAfter(XK_Escape), std::vector<int>{kStartStopHotKeyId});
  EXPECT_EQ(PressesAfter(XK_F9), std::vector<int>{kFrameHotKeyId});

  // Num Lock on changes the modifier state of every key press; the hotkey still fires.
  TapKey(Client(), XK_Num_Lock);
  EXPECT_EQ(PressesAfter(XK_F9), std::vector<int>{kFrameHotKeyId});
  TapKey(Client(), XK_Num_Lock);

  // Moving an id to another key frees the old one; an unregistered id is silent.
  services_->RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey("F2"));
  EXPECT_TRUE(PressesAfter(XK_Escape).empty());
  EXPECT_EQ(PressesAfter(XK_F2), std::vector<int>{kStartStopHotKeyId});
  services_->UnregisterHotKey(kFrameHotKeyId);
  EXPECT_TRUE(PressesAfter(XK_F9).empty());

  // A name that is no key registers nothing and does not fail.
  services_->RegisterHotKey(kFrameHotKeyId, KeyNameToVirtualKey("F13"));
  EXPECT_TRUE(PressesAfter(XK_F9).empty());
}

TEST_F(X11DesktopServicesTest, KeyPressEventsOfAToolkitAreTranslatedToHotKeyIds) {
  services_->RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey("Pause"));
  const KeyCode pause = XKeysymToKeycode(Client(), XK_Pause);
  // Laid out as an xcb_key_press_event_t: type, detail (keycode), ..., state at byte 28.
  std::array<std::uint8_t, 32> event{};
  event[0] = 2;  // KeyPress
  event[1] = pause;
  auto withState = [&](std::uint16_t state) {
    std::memcpy(event.data() + 28, &state, sizeof state);
    return services_->HotKeyOfXcbEvent(event.data());
  };
  EXPECT_EQ(withState(0), kStartStopHotKeyId);
  EXPECT_EQ(withState(LockMask), kStartStopHotKeyId);
  EXPECT_EQ(withState(ControlMask), std::nullopt);  // a modifier makes another key
  event[0] = 3;                                     // KeyRelease
  EXPECT_EQ(withState(0), std::nullopt);
  event[0] = 2 | 0x80;  // sent by another client
  EXPECT_EQ(withState(0), std::nullopt);
}

TEST_F(X11DesktopServicesTest, AKeyAnotherProgramHoldsIsDroppedSilently) {
  const KeyCode f5 = XKeysymToKeycode(Client(), XK_F5);
  XGrabKey(Client(), f5, 0, DefaultRootWindow(Client()), False, GrabModeAsync, GrabModeAsync);
  XSync(Client(), False);
  services_->RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey("F5"));
  EXPECT_TRUE(PressesAfter(XK_F5).empty());
  XUngrabKey(Client(), f5, 0, DefaultRootWindow(Client()));
  XSync(Client(), False);
  // The other program's grab was left alone, and ours can be made now that the key is free.
  services_->RegisterHotKey(kStartStopHotKeyId, KeyNameToVirtualKey("F5"));
  EXPECT_EQ(PressesAfter(XK_F5), std::vector<int>{kStartStopHotKeyId});
}

TEST_F(X11DesktopServicesTest, CursorTypesFollowTheThemeNames) {
  systemCursors_ = services_->LoadSystemCursors();
  TestWindow window(Client(), 100, 100, 200, 200, 0xFFFFFF);
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"left_ptr", "Arrow"},
      {"xterm", "Select"},
      {"watch", "Busy"},
      {"crosshair", "Cross"},
      {"sb_up_arrow", "Up"},
      {"bd_double_arrow", "NWSE"},
      {"fd_double_arrow", "NESW"},
      {"sb_h_double_arrow", "EW"},
      {"sb_v_double_arrow", "NS"},
      {"fleur", "Move"},
      {"crossed_circle", "Ko"},
      {"hand2", "Link"},
      {"left_ptr_watch", "Working"},
      {"question_arrow", "Help"},
      {"top_left_corner", "NWSE"},
      {"pencil", "Undef"},
  };
  int x = 150;
  for (const auto& c : cases) {
    window.SetNamedCursor(c.name);
    EXPECT_TRUE(WaitUntil([&] {
      const auto cursor = services_->CursorInformation();
      return cursor && cursor->name == c.name;
    })) << c.name;
    EXPECT_EQ(TypeAt(x++, 150), c.type) << c.name;
  }
}

TEST_F(X11DesktopServicesTest, UnnamedCursorsAreRecognisedByPictureOrKeptAsUndef) {
  systemCursors_ = services_->LoadSystemCursors();
  ASSERT_EQ(systemCursors_.size(), 14u);
  for (const auto& shape : systemCursors_) EXPECT_FALSE(shape.empty());
  TestWindow window(Client(), 100, 100, 200, 200, 0xFFFFFF);

  // An application's copy of the theme's I-beam, made from its pixels without a name.
  XcursorImage* ibeam =
      XcursorLibraryLoadImage("xterm", XcursorGetTheme(Client()), XcursorGetDefaultSize(Client()));
  ASSERT_NE(ibeam, nullptr);
  window.SetCursor(XcursorImageLoadCursor(Client(), ibeam));
  XcursorImageDestroy(ibeam);
  MovePointer(Client(), 150, 150);
  ASSERT_TRUE(WaitUntil([&] {
    const auto cursor = services_->CursorInformation();
    return cursor && cursor->name.empty() && !IsHiddenCursor(*cursor);
  }));
  EXPECT_EQ(CursorTypeName(services_->CursorInformation(), systemCursors_), "Select");

  // An application's own shape: a 16 x 16 red square with its hot spot at (3, 5).
  XcursorImage* own = XcursorImageCreate(16, 16);
  own->xhot = 3;
  own->yhot = 5;
  for (int i = 0; i < 16 * 16; ++i) own->pixels[i] = 0xFFFF0000;
  window.SetCursor(XcursorImageLoadCursor(Client(), own));
  XcursorImageDestroy(own);
  ASSERT_TRUE(WaitUntil([&] {
    const auto cursor = services_->CursorInformation();
    return cursor && cursor->image.Width() == 16;
  }));
  const auto cursor = services_->CursorInformation();
  EXPECT_EQ(CursorTypeName(cursor, systemCursors_), "Undef");
  const PixelImage picture = UndefCursorPicture(*cursor);
  EXPECT_EQ(picture.Pixel(29, 27), Opaque(255, 0, 0));  // the hot spot pixel lands on (32, 32)
  EXPECT_EQ(picture.Pixel(32, 32), Opaque(255, 0, 0));
  EXPECT_EQ(picture.Pixel(44, 42), Opaque(255, 0, 0));
  EXPECT_TRUE(picture.Pixel(45, 42).SameRgb(Opaque(250, 250, 250)));
  EXPECT_TRUE(picture.Pixel(28, 32).SameRgb(Opaque(250, 250, 250)));

  // A cursor of nothing but transparent pixels hides the cursor; the pointer still has a place.
  XcursorImage* blank = XcursorImageCreate(8, 8);
  blank->xhot = 0;
  blank->yhot = 0;
  for (int i = 0; i < 64; ++i) blank->pixels[i] = 0;
  window.SetCursor(XcursorImageLoadCursor(Client(), blank));
  XcursorImageDestroy(blank);
  MovePointer(Client(), 170, 160);
  ASSERT_TRUE(WaitUntil([&] {
    const auto shown = services_->CursorInformation();
    return shown && shown->image.Width() == 8;
  }));
  EXPECT_EQ(CursorTypeName(services_->CursorInformation(), systemCursors_), "None");
  EXPECT_EQ(services_->CursorPosition(), (ScreenPoint{170, 160}));
}

TEST_F(X11DesktopServicesTest, PointerPositionAndEveryButton) {
  MovePointer(Client(), 321, 123);
  EXPECT_EQ(services_->CursorPosition(), (ScreenPoint{321, 123}));
  EXPECT_EQ(services_->MouseButtonsDown(), 0u);
  const struct {
    unsigned button;
    unsigned bit;
  } buttons[] = {{1, kLeftButton},
                 {3, kRightButton},
                 {2, kMiddleButton},
                 {8, kFirstExtraButton},
                 {9, kSecondExtraButton}};
  for (const auto& b : buttons) {
    PressButton(Client(), b.button, true);
    EXPECT_EQ(services_->MouseButtonsDown(), b.bit) << "button " << b.button;
    PressButton(Client(), b.button, false);
    EXPECT_EQ(services_->MouseButtonsDown(), 0u) << "button " << b.button;
  }
}

TEST_F(X11DesktopServicesTest, ActiveWindowWithItsFrameAndWithoutClientShadows) {
  TestWindow window(Client(), 200, 150, 300, 200, 0x00FF00);
  ASSERT_TRUE(WaitUntil([&] { return services_->ForegroundWindow() == window.Id(); }));
  // The window manager's frame: read the extents it put on the window.
  long extents[4] = {};
  ASSERT_TRUE(WaitUntil([&] {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(Client(), window.Id(), XInternAtom(Client(), "_NET_FRAME_EXTENTS", False), 0,
                       4, False, AnyPropertyType, &type, &format, &items, &after, &data);
    if (items == 4) std::copy_n(reinterpret_cast<long*>(data), 4, extents);
    if (data) XFree(data);
    return items == 4 && extents[2] > 0;
  }));
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(Client(), window.Id(), DefaultRootWindow(Client()), 0, 0, &x, &y, &child);
  const Rect withFrame{static_cast<int>(x - extents[0]), static_cast<int>(y - extents[2]),
                       static_cast<int>(x + 300 + extents[1]),
                       static_cast<int>(y + 200 + extents[3])};
  EXPECT_EQ(services_->WindowRect(window.Id()), withFrame);
  EXPECT_EQ(services_->WindowFrameBounds(window.Id()), withFrame);

  // A window that draws its own shadow says how wide it is; the visible window leaves it out.
  window.SetExtents("_GTK_FRAME_EXTENTS", 10, 12, 6, 14);
  EXPECT_EQ(services_->WindowRect(window.Id()), withFrame);
  EXPECT_EQ(
      services_->WindowFrameBounds(window.Id()),
      (Rect{withFrame.left + 10, withFrame.top + 6, withFrame.right - 12, withFrame.bottom - 14}));

  EXPECT_EQ(services_->WindowRect(0), std::nullopt);
  EXPECT_EQ(services_->WindowRect(0x7FFFFFF), std::nullopt);  // no such window
}

TEST_F(X11DesktopServicesTest, ScreenPixelsWithoutTheCursorAndBlackBeyondTheScreen) {
  TestWindow window(Client(), 40, 60, 50, 40, 0x3366CC);
  MovePointer(Client(), 60, 80);  // over the window: the cursor must not show
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(Client(), window.Id(), DefaultRootWindow(Client()), 0, 0, &x, &y, &child);
  const ScreenPicture picture = services_->GrabScreen(Rect{x, y, x + 50, y + 40});
  ASSERT_EQ(picture.width, 50);
  ASSERT_EQ(picture.height, 40);
  for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
    ASSERT_EQ(picture.rgb[i], 0x33) << i;
    ASSERT_EQ(picture.rgb[i + 1], 0x66) << i;
    ASSERT_EQ(picture.rgb[i + 2], 0xCC) << i;
  }
  EXPECT_TRUE(services_->UsesSharedMemory());

  // Partly off the screen: the part beyond the left edge is black.
  const ScreenPicture edge = services_->GrabScreen(Rect{-4, y, 2 + x, y + 1});
  EXPECT_EQ(edge.rgb[0] + edge.rgb[1] + edge.rgb[2], 0);
  EXPECT_EQ(edge.rgb[(edge.width - 1) * 3 + 2], 0xCC);
}

TEST_F(X11DesktopServicesTest, VirtualScreenSpansEveryMonitorFromANegativeOrigin) {
  EXPECT_EQ(services_->VirtualScreen(), (Rect{0, 0, 1280, 800}));
  Display* display = Client();
  const Window root = DefaultRootWindow(display);
  XRRMonitorInfo left{};
  left.name = XInternAtom(display, "TEST-LEFT", False);
  left.x = -960;
  left.y = 100;
  left.width = 960;
  left.height = 540;
  left.mwidth = 254;
  left.mheight = 143;
  left.noutput = 0;
  XRRSetMonitor(display, root, &left);
  XSync(display, False);
  EXPECT_EQ(services_->VirtualScreen(), (Rect{-960, 0, 1280, 800}));
  XRRDeleteMonitor(display, root, left.name);
  XSync(display, False);
  EXPECT_EQ(services_->VirtualScreen(), (Rect{0, 0, 1280, 800}));
}

TEST_F(X11DesktopServicesTest, IdleTimeFollowsInput) {
  MovePointer(Client(), 10, 10);
  MovePointer(Client(), 11, 11);
  EXPECT_LT(services_->IdleMilliseconds(), 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(services_->IdleMilliseconds(), 250);
  TapKey(Client(), XK_Shift_L);
  EXPECT_LT(services_->IdleMilliseconds(), 200);
}

TEST_F(X11DesktopServicesTest, GrabbedFramesKeepTheCursorAndAShortClickBetweenTicks) {
  TestWindow window(Client(), 300, 200, 200, 150, 0x808080);
  window.SetNamedCursor("hand2");
  MovePointer(Client(), 350, 260);
  ASSERT_TRUE(WaitUntil([&] {
    const auto cursor = services_->CursorInformation();
    return cursor && cursor->name == "hand2";
  }));
  SystemSteadyClock clock;
  FrameGrabber grabber(*services_, clock, 1);
  grabber.SetSystemCursors(services_->LoadSystemCursors());
  Recording frames;
  const Rect area{300, 200, 500, 350};
  grabber.GrabFrame(frames, area, false, GrabTrigger::kCaptureTimer);
  // A click of about 20 ms, seen by the 8 ms button poll, between two ticks.
  PressButton(Client(), 1, true);
  for (int i = 0; i < 3; ++i) {
    grabber.PollButtons();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  PressButton(Client(), 1, false);
  grabber.PollButtons();
  grabber.GrabFrame(frames, area, false, GrabTrigger::kCaptureTimer);
  grabber.GrabFrame(frames, area, false, GrabTrigger::kCaptureTimer);
  grabber.WaitForPictures(frames);

  ASSERT_EQ(frames.Count(), 3u);
  EXPECT_EQ(frames[0].CurType, "Link");
  EXPECT_EQ(frames[0].CurX, 50 - 32);
  EXPECT_EQ(frames[0].CurY, 60 - 32);
  EXPECT_FALSE(frames[0].Down);
  EXPECT_TRUE(frames[1].Down);
  EXPECT_FALSE(frames[2].Down);
  EXPECT_EQ(PngSize(frames[0].Im), (PictureSize{200, 150}));
}

TEST(X11DesktopOpen, AMissingDisplayIsExplained) {
  try {
    OpenX11Desktop(":9999");
    FAIL() << "display :9999 opened";
  } catch (const CaptureUnavailableError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open the X display :9999"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace tesselink
