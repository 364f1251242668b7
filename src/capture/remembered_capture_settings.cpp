/*
 * Reads the Capture page's choices from a settings store and writes them back under fixed
 * "capture/" keys. The area and the mode are kept as words from short fixed lists, the hotkeys as
 * names from kHotKeyNames, the flags as flags and the interval as a number. Saving writes the same
 * words that loading compares with, so a saved choice reads back as itself.
 */
#include "capture/remembered_capture_settings.hpp"

#include <array>
#include <string_view>

#include "capture/virtual_keys.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kActiveWindow = "active window";
constexpr std::string_view kEntireDesktop = "entire desktop";
constexpr std::array<std::string_view, 2> kAreas = {kActiveWindow, kEntireDesktop};
constexpr std::string_view kTimed = "timed";
constexpr std::string_view kByHotKey = "hotkey";
constexpr std::array<std::string_view, 2> kModes = {kTimed, kByHotKey};

// The interval field's range.
constexpr int kShortestInterval = 1;
constexpr int kLongestInterval = 1200;

}  // namespace

CaptureSettings LoadCaptureSettings(const SettingsStore& store) {
  // A default-built CaptureSettings supplies the fallback for each value that is read.
  const CaptureSettings defaults;
  CaptureSettings settings;
  // Only the exact word kEntireDesktop selects the whole desktop; any other result means the
  // active window.
  settings.area = ReadChoice(store, "capture/area", kAreas, kActiveWindow) == kEntireDesktop
                      ? CaptureSettings::Area::kEntireDesktop
                      : CaptureSettings::Area::kActiveWindow;
  settings.startStopKey =
      ReadChoice(store, "capture/startStopKey", kHotKeyNames, defaults.startStopKey);
  settings.frameKey = ReadChoice(store, "capture/frameKey", kHotKeyNames, defaults.frameKey);
  settings.noWindowShadows = ReadFlag(store, "capture/noWindowShadows", defaults.noWindowShadows);
  settings.skipIdle = ReadFlag(store, "capture/skipIdle", defaults.skipIdle);
  // Frame-by-hotkey mode is on only when the stored word is "hotkey".
  settings.hotKeyMode = ReadChoice(store, "capture/mode", kModes, kTimed) == kByHotKey;
  // The interval is read within 1 to 1200, the interval field's range.
  settings.intervalMilliseconds = ReadNumber(store, "capture/interval", kShortestInterval,
                                             kLongestInterval, defaults.intervalMilliseconds);
  return settings;
}

void SaveCaptureSettings(SettingsStore& store, const CaptureSettings& settings) {
  store.Write("capture/area", settings.area == CaptureSettings::Area::kEntireDesktop
                                  ? kEntireDesktop
                                  : kActiveWindow);
  store.Write("capture/startStopKey", settings.startStopKey);
  store.Write("capture/frameKey", settings.frameKey);
  WriteFlag(store, "capture/noWindowShadows", settings.noWindowShadows);
  WriteFlag(store, "capture/skipIdle", settings.skipIdle);
  store.Write("capture/mode", settings.hotKeyMode ? kByHotKey : kTimed);
  WriteNumber(store, "capture/interval", settings.intervalMilliseconds);
}

}  // namespace tesselink
