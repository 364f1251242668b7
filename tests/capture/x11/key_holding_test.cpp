// The key-grab policy on a real X server: what another X client gets of a key press in each
// situation, and what reaches the program as a hotkey.

// gtest before Xlib, whose macros (None, Bool ...) would clash with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <memory>
#include <vector>

#include "capture/key_grab_policy.hpp"
#include "capture/virtual_keys.hpp"
#include "capture/x11/x11_desktop_services.hpp"
#include "capture/x11/x_input.hpp"
#include "capture/x11/x_session.hpp"

namespace tesselink {
namespace {

// Where one tap of a key went.
struct Delivery {
  bool toOtherClient = false;
  std::vector<int> hotKeys;
};

class KeyHoldingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (XvfbAvailable()) session_ = std::make_unique<XSession>();
  }
  static void TearDownTestSuite() { session_.reset(); }

  void SetUp() override {
    if (!session_) GTEST_SKIP() << "Xvfb is not installed";
    program_ = OpenX11Desktop(session_->Name());
    // Another program, in front, with the keyboard focus: an editor, a browser, a terminal.
    other_ = std::make_unique<TestWindow>(Client(), 0, 0, 200, 100, 0xffffff);
    XSelectInput(Client(), other_->Id(), KeyPressMask | StructureNotifyMask);
    XSetInputFocus(Client(), other_->Id(), RevertToParent, CurrentTime);
    XSync(Client(), False);
  }

  void TearDown() override {
    other_.reset();
    program_.reset();
  }

  Display* Client() const { return session_->Display(); }

  // Taps `keysym`, then a sentinel key the program holds under an id of its own: once the
  // sentinel has arrived, the tap has been delivered wherever it went.
  Delivery Tap(unsigned long keysym) {
    constexpr int kSentinel = 99;
    program_->RegisterHotKey(kSentinel, KeyNameToVirtualKey("F12"));
    TapKey(Client(), keysym);
    TapKey(Client(), XK_F12);
    Delivery delivery;
    const bool ended = WaitUntil([&] {
      for (int id : program_->TakeHotKeyPresses()) {
        if (id == kSentinel) return true;
        delivery.hotKeys.push_back(id);
      }
      return false;
    });
    EXPECT_TRUE(ended) << "the sentinel key did not arrive";
    XSync(Client(), False);
    const KeyCode keycode = XKeysymToKeycode(Client(), keysym);
    XEvent event;
    while (XCheckWindowEvent(Client(), other_->Id(), KeyPressMask, &event)) {
      if (event.xkey.keycode == keycode) delivery.toOtherClient = true;
    }
    return delivery;
  }

  static std::unique_ptr<XSession> session_;
  std::unique_ptr<X11DesktopServices> program_;
  std::unique_ptr<TestWindow> other_;
};

std::unique_ptr<XSession> KeyHoldingTest::session_;

HotKeySituation Situation(const char* startStopKey, bool running, bool dialog) {
  HotKeySituation situation;
  situation.sessionRunning = running;
  situation.startAllowed = !running;
  situation.ownDialogOpen = dialog;
  situation.startStopKey = KeyNameToVirtualKey(startStopKey);
  situation.frameKey = KeyNameToVirtualKey("F9");
  return situation;
}

TEST_F(KeyHoldingTest, EscapeReachesTheProgramInFrontWhileIdleAndStopsACaptureWhileCapturing) {
  KeyHolder holder(*program_);
  const struct {
    const char* when;
    const char* key;
    unsigned long keysym;
    bool running;
    bool dialog;
    bool toOtherClient;
  } cases[] = {
      {"idle", "Escape", XK_Escape, false, false, true},
      {"capturing", "Escape", XK_Escape, true, false, false},
      {"idle again", "Escape", XK_Escape, false, false, true},
      {"idle with a function key", "F10", XK_F10, false, false, false},
      {"a dialog of ours is open", "F10", XK_F10, false, true, true},
  };
  for (const auto& c : cases) {
    holder.Follow(Situation(c.key, c.running, c.dialog));
    const Delivery delivery = Tap(c.keysym);
    EXPECT_EQ(delivery.toOtherClient, c.toOtherClient) << c.when;
    const std::vector<int> expected =
        c.toOtherClient ? std::vector<int>{} : std::vector<int>{kStartStopHotKeyId};
    EXPECT_EQ(delivery.hotKeys, expected) << c.when;
  }
}

}  // namespace
}  // namespace tesselink
