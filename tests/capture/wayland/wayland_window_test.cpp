// The window in a GNOME Wayland session, as a new user meets it: "Start capture" brings up the
// desktop's "share your screen" dialog before the countdown, the countdown notice shows while
// the window is minimised, the capture follows the pointer without the notice in any frame, and
// bringing the window back ends it on the Edit page with the frames in its strip. Screenshots of
// each step stay in the artifact folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "capture/wayland/gnome_session.hpp"
#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

using namespace std::chrono_literals;

// The window's client area; Qt draws a frame of this width around it and a title bar above.
constexpr int kClientWidth = 680;
constexpr int kClientHeight = 536;
constexpr int kFrameWidth = 3;
constexpr int kTitleBarHeight = 33;
// Places in the client area: "Start capture" (from the bottom), the capture area list.
constexpr int kStartCaptureFromBottom = 44;
constexpr int kCaptureAreaX = 229;
constexpr int kCaptureAreaY = 106;
// The open list shows its items one under the other, the chosen one over the list.
constexpr int kListRowHeight = 24;
// X keysyms.
constexpr unsigned kAlt = 0xffe9;
constexpr unsigned kTab = 0xff09;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// Whether two pixels differ by more than the few levels by which the compositor's dithered
// background differs between two of its pictures.
bool Differ(const Colour& a, const Colour& b) {
  return std::abs(a.r - b.r) > 16 || std::abs(a.g - b.g) > 16 || std::abs(a.b - b.b) > 16;
}

// The bounding box of the pixels that differ from `bare`, every fourth pixel; empty when none.
Rect ChangedArea(const PixelImage& now, const PixelImage& bare) {
  Rect box{now.Width(), now.Height(), 0, 0};
  for (int y = 0; y < now.Height(); y += 4) {
    for (int x = 0; x < now.Width(); x += 4) {
      if (!Differ(now.Pixel(x, y), bare.Pixel(x, y))) continue;
      box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
    }
  }
  return box.Width() > 0 ? box : Rect{};
}

// A pixel of the dark blue desktop, as opposed to the light window parts around it.
bool DesktopPixel(const Colour& c) {
  return c.b > c.r + 30 && c.b < 140;
}

// The box of desktop pixels around (x, y) on the row and the column through it: a frame of the
// desktop as a window shows it scaled. Gaps of a few pixels (a cursor drawn in the frame) are
// crossed.
Rect DesktopBoxAround(const PixelImage& image, int x, int y) {
  // How far the desktop pixels reach from (x, y) in one direction.
  auto reach = [&](int dx, int dy) {
    int last = 0;
    for (int step = 1, misses = 0; misses < 4; ++step) {
      const int qx = x + dx * step;
      const int qy = y + dy * step;
      if (qx < 0 || qy < 0 || qx >= image.Width() || qy >= image.Height()) break;
      if (DesktopPixel(image.Pixel(qx, qy))) {
        last = step;
        misses = 0;
      } else {
        ++misses;
      }
    }
    return last;
  };
  return Rect{x - reach(-1, 0), y - reach(0, -1), x + reach(1, 0) + 1, y + reach(0, 1) + 1};
}

// Of the screen points `where` (where the countdown notice was), how many a frame shown scaled
// in `box` of `shown` still shows differently from the screen without the notice.
int PointsShowingTheNotice(const PixelImage& shown, const Rect& box,
                           const std::vector<std::pair<int, int>>& where, const PixelImage& bare) {
  int showing = 0;
  for (const auto& [x, y] : where) {
    const int fx = box.left + x * box.Width() / bare.Width();
    const int fy = box.top + y * box.Height() / bare.Height();
    if (Differ(shown.Pixel(fx, fy), bare.Pixel(x, y))) ++showing;
  }
  return showing;
}

class WaylandWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GnomeSessionAvailable())
      GTEST_SKIP() << "mutter, PipeWire or the desktop portal is missing";
    // Made before the session, which may make this process the user nobody.
    std::filesystem::create_directories(kArtifacts);
    std::filesystem::permissions(kArtifacts, std::filesystem::perms::all);
    session_.emplace();
    bare_ = session_->MonitorImage();
  }

  void Shot(const std::string& name) {
    WriteFileBytes(std::filesystem::path(kArtifacts) / (name + ".png"),
                   EncodePng(session_->MonitorImage()));
  }

  // Whether the window shows on the monitor, wherever the compositor put it; when it does, its
  // client area is found again.
  bool WindowShown() {
    const Rect window = ChangedArea(session_->MonitorImage(), bare_);
    if (window.Width() < kClientWidth || window.Height() < kClientHeight) return false;
    client_ = Rect{window.left + kFrameWidth, window.top + kTitleBarHeight,
                   window.right - kFrameWidth, window.bottom - kFrameWidth};
    return true;
  }

  void ClickStartCapture() {
    ClickInWindow(client_.Width() / 2, client_.Height() - kStartCaptureFromBottom);
  }

  void ClickInWindow(int x, int y) {
    session_->MovePointer(client_.left + x, client_.top + y);
    std::this_thread::sleep_for(200ms);
    session_->Click();
  }

  // The window comes back as a person brings it back on a desktop without a dock: Alt+Tab.
  void BringWindowBack() {
    for (int attempt = 0; attempt < 4 && !WindowShown(); ++attempt) {
      session_->PressKeys({kAlt, kTab});
      WaitFor([&] { return WindowShown(); }, 4s);
    }
    ASSERT_TRUE(WindowShown()) << "the window did not come back";
  }

  static constexpr const char* kArtifacts = TESSELINK_APP_ARTIFACTS "/wayland";
  std::optional<GnomeSession> session_;
  PixelImage bare_;
  Rect client_;
};

TEST_F(WaylandWindowTest, ACaptureAsksTheDesktopOnceAndEndsWhenTheWindowComesBack) {
  session_->Launch(QuotePath(TESSELINK_APP));
  ASSERT_TRUE(WaitFor([&] { return WindowShown(); }, 60s)) << "the window did not appear";
  std::this_thread::sleep_for(1s);  // its first pictures may still be coming
  ASSERT_TRUE(WindowShown());
  Shot("1-capture-page");

  // "Entire desktop": the dialog then offers the monitors.
  // The list's text changes once the choice is taken; a click the list missed is made again.
  auto areaText = [&] {
    const PixelImage now = session_->MonitorImage();
    std::vector<Colour> pixels;
    for (int y = kCaptureAreaY - 6; y <= kCaptureAreaY + 6; ++y) {
      for (int x = kCaptureAreaX - 70; x <= kCaptureAreaX + 40; ++x) {
        pixels.push_back(now.Pixel(client_.left + x, client_.top + y));
      }
    }
    return pixels;
  };
  const std::vector<Colour> activeWindow = areaText();
  for (int attempt = 0; attempt < 4 && areaText() == activeWindow; ++attempt) {
    ClickInWindow(kCaptureAreaX, kCaptureAreaY);
    std::this_thread::sleep_for(1500ms);
    ClickInWindow(kCaptureAreaX, kCaptureAreaY + kListRowHeight);
    std::this_thread::sleep_for(1500ms);
  }
  ASSERT_NE(areaText(), activeWindow) << "\"Entire desktop\" was not chosen";

  // "Start capture", at the bottom of the page: the desktop asks what to share first.
  ClickStartCapture();
  try {
    session_->AnswerShareDialog(GnomeSession::DialogAnswer::kShare);
  } catch (const std::exception& e) {
    Shot("2-no-dialog");
    FAIL() << e.what() << "\n" << ReadFileText(session_->Folder() / "log/launched.log");
  }
  // Then the countdown: the window goes, the notice shows where the compositor put it.
  ASSERT_TRUE(WaitFor([&] { return !WindowShown(); }, 10s)) << "the window was not minimised";
  const bool noticeShown =
      WaitFor([&] { return ChangedArea(session_->MonitorImage(), bare_).Width() > 100; }, 4s);
  Shot("2-countdown");
  EXPECT_TRUE(noticeShown) << "no countdown notice on the screen";
  // Where the notice shows, for the frames to be looked at there.
  std::vector<std::pair<int, int>> notice;
  {
    const PixelImage countdown = session_->MonitorImage();
    for (int y = 0; y < countdown.Height(); y += 4) {
      for (int x = 0; x < countdown.Width(); x += 4) {
        if (Differ(countdown.Pixel(x, y), bare_.Pixel(x, y))) notice.emplace_back(x, y);
      }
    }
  }

  // After the five seconds: frames while the pointer moves over the desktop.
  std::this_thread::sleep_for(6s);
  const std::vector<std::pair<int, int>> places = {{200, 150}, {900, 500}, {640, 360}};
  for (const auto& [x, y] : places) {
    session_->MovePointer(x, y);
    std::this_thread::sleep_for(1500ms);
  }
  Shot("3-capturing");

  // No key works here: bringing the window back ends the capture, on the Edit page. The window
  // may grow to show the frames (maximised where a frame needs the whole screen): it is found
  // again once it has.
  BringWindowBack();
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(WindowShown());
  Shot("4-edit-page");
  const PixelImage edit = session_->MonitorImage();

  // The frames show the screen as it was while they were taken: without the notice, which had
  // gone before the first. The first frame is shown large, and every frame in the strip.
  const Rect preview = DesktopBoxAround(edit, client_.left + client_.Width() / 2,
                                        client_.top + client_.Height() * 2 / 5);
  ASSERT_NEAR(preview.Width() * 9, preview.Height() * 16, preview.Width())
      << "no frame of the 16:9 screen shown on the Edit page";
  std::vector<Rect> frames{preview};
  // The strip's thumbnails: the row below the frame with the most desktop pixels crosses them.
  int stripRow = 0;
  int mostDesktop = 0;
  for (int y = preview.bottom + 4; y < client_.bottom; ++y) {
    int count = 0;
    for (int x = client_.left; x < client_.right; ++x) count += DesktopPixel(edit.Pixel(x, y));
    if (count > mostDesktop) std::tie(mostDesktop, stripRow) = std::pair(count, y);
  }
  for (int x = client_.left; x < client_.right; ++x) {
    if (!DesktopPixel(edit.Pixel(x, stripRow))) continue;
    const Rect run = DesktopBoxAround(edit, x, stripRow);
    const Rect thumbnail = DesktopBoxAround(edit, (run.left + run.right) / 2, stripRow);
    x = run.right;
    // A thumbnail that the strip's edge cuts shows only part of its frame.
    if (std::abs(thumbnail.Width() * 9 - thumbnail.Height() * 16) <= thumbnail.Width()) {
      frames.push_back(thumbnail);
    }
  }
  // The strip shows thumbnails of the dark desktop where the Capture page has its light button.
  EXPECT_GT(mostDesktop, 100) << "no thumbnails of the desktop on the Edit page";
  EXPECT_GE(frames.size(), 4u) << "too few thumbnails found on the Edit page";
  ASSERT_GT(notice.size(), 100u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_LT(PointsShowingTheNotice(edit, frames[i], notice, bare_) * 10,
              static_cast<int>(notice.size()))
        << (i == 0 ? "the first frame" : "thumbnail " + std::to_string(i))
        << " shows the countdown notice";
  }
}

}  // namespace
}  // namespace tesselink
