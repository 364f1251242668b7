#pragma once

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/desktop_services.hpp"
#include "capture/steady_clock.hpp"

namespace tesselink {

// Desktop services that a test sets up field by field, and that record what was asked of them.
class FakeDesktop final : public DesktopServices {
 public:
  // What the desktop shows.
  ScreenPoint mouse{0, 0};
  unsigned buttons = 0;
  std::optional<CursorImage> cursor;
  SystemCursorSet systemCursors;
  WindowId foreground = 0;
  std::map<WindowId, Rect> windowRects;
  std::map<WindowId, Rect> frameBounds;
  Rect virtualScreen{0, 0, 1920, 1080};
  std::int64_t idle = 0;
  // The grabbed picture's pixels all have this grey level, which the test may change per frame.
  std::uint8_t screenGrey = 0;
  // Set for a desktop that tells when its picture changes.
  std::optional<std::uint64_t> pictureSerial;
  // PrepareCapture calls keepWaiting this many times (as a desktop does while the user answers
  // its dialog), then gives these answers in turn, and kReady once they run out.
  int waitsWhilePreparing = 0;
  std::vector<PrepareResult> prepareAnswers;
  // Why the desktop ended the capture, once it has.
  std::optional<std::string> ended;
  std::vector<int> pendingHotKeys;
  DesktopCapabilities capabilities{true, true, true, true, true, true, true, false};
  // Keys that another program holds: registering them fails.
  std::set<int> keysHeldElsewhere;

  // What was asked.
  std::map<int, int> hotKeys;  // id -> virtual key
  std::vector<Rect> grabbedAreas;
  std::vector<bool> compositionCalls;
  std::vector<CaptureSource> prepared;
  int endCaptures = 0;
  int freshPictureRequests = 0;
  // What the desktop does when asked for a fresh picture (send one: change pictureSerial).
  std::function<void()> whenFreshPictureRequested;

  bool RegisterHotKey(int id, int virtualKey) override {
    hotKeys.erase(id);
    if (keysHeldElsewhere.contains(virtualKey)) return false;
    hotKeys[id] = virtualKey;
    return true;
  }
  void UnregisterHotKey(int id) override { hotKeys.erase(id); }
  std::vector<int> TakeHotKeyPresses() override { return std::exchange(pendingHotKeys, {}); }
  std::optional<CursorImage> CursorInformation() override { return cursor; }
  SystemCursorSet LoadSystemCursors() override { return systemCursors; }
  ScreenPoint CursorPosition() override { return mouse; }
  unsigned MouseButtonsDown() override { return buttons; }
  WindowId ForegroundWindow() override { return foreground; }
  std::optional<Rect> WindowRect(WindowId window) override {
    const auto found = windowRects.find(window);
    if (found == windowRects.end()) return std::nullopt;
    return found->second;
  }
  std::optional<Rect> WindowFrameBounds(WindowId window) override {
    const auto found = frameBounds.find(window);
    if (found == frameBounds.end()) return std::nullopt;
    return found->second;
  }
  Rect VirtualScreen() override { return virtualScreen; }
  DesktopCapabilities Capabilities() const override { return capabilities; }
  ScreenPicture GrabScreen(const Rect& area) override {
    if (area.Width() <= 0 || area.Height() <= 0) throw std::invalid_argument("empty area");
    grabbedAreas.push_back(area);
    ScreenPicture picture;
    picture.width = area.Width();
    picture.height = area.Height();
    picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, screenGrey);
    return picture;
  }
  std::optional<std::uint64_t> PictureSerial() override { return pictureSerial; }
  void RequestFreshPicture() override {
    ++freshPictureRequests;
    if (whenFreshPictureRequested) whenFreshPictureRequested();
  }
  std::int64_t IdleMilliseconds() override { return idle; }
  void SetDesktopComposition(bool on) override { compositionCalls.push_back(on); }
  PrepareResult PrepareCapture(CaptureSource source,
                               const std::function<bool()>& keepWaiting) override {
    prepared.push_back(source);
    for (int i = 0; i < waitsWhilePreparing; ++i) {
      if (!keepWaiting()) return PrepareResult::kCancelled;
    }
    if (prepareAnswers.empty()) return PrepareResult::kReady;
    const PrepareResult answer = prepareAnswers.front();
    prepareAnswers.erase(prepareAnswers.begin());
    return answer;
  }
  void EndCapture() override { ++endCaptures; }
  std::optional<std::string> CaptureEnded() override { return ended; }
};

// A clock that moves only when the test says so.
class FakeClock final : public SteadyClock {
 public:
  TimePoint Now() override { return now; }
  void Advance(int milliseconds) { now += std::chrono::milliseconds(milliseconds); }
  TimePoint now{std::chrono::hours(1)};
};

}  // namespace tesselink
