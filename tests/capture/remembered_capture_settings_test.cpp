/*
 * Checks that capture settings written by SaveCaptureSettings come back unchanged from
 * LoadCaptureSettings, and that stored values the loader does not accept leave the defaults in
 * place. A MemorySettings store is handed to both, and an empty one yields a default
 * CaptureSettings.
 */
#include "capture/remembered_capture_settings.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

// Compares only the seven fields the tests set and load, field by field.
bool SameChoices(const CaptureSettings& a, const CaptureSettings& b) {
  return a.area == b.area && a.startStopKey == b.startStopKey && a.frameKey == b.frameKey &&
         a.noWindowShadows == b.noWindowShadows && a.skipIdle == b.skipIdle &&
         a.hotKeyMode == b.hotKeyMode && a.intervalMilliseconds == b.intervalMilliseconds;
}

TEST(RememberedCaptureSettings, EveryChoiceComesBackInTheNextRun) {
  CaptureSettings chosen;
  chosen.area = CaptureSettings::Area::kEntireDesktop;
  chosen.startStopKey = "F10";
  chosen.frameKey = "Pause";
  chosen.noWindowShadows = false;
  chosen.skipIdle = true;
  chosen.hotKeyMode = true;
  chosen.intervalMilliseconds = 1200;
  MemorySettings store;
  SaveCaptureSettings(store, chosen);
  EXPECT_TRUE(SameChoices(LoadCaptureSettings(store), chosen));
  EXPECT_TRUE(SameChoices(LoadCaptureSettings(MemorySettings()), CaptureSettings()))
      << "a first run has the page's defaults";
}

TEST(RememberedCaptureSettings, ValuesTheProgramDoesNotTakeKeepTheDefaults) {
  MemorySettings store;
  store.Write("capture/area", "Entire desktop");  // not the stored word
  store.Write("capture/startStopKey", "Ctrl+Q");
  store.Write("capture/frameKey", "");
  store.Write("capture/skipIdle", "1");
  store.Write("capture/mode", "hotkeys");
  store.Write("capture/interval", "0");
  EXPECT_TRUE(SameChoices(LoadCaptureSettings(store), CaptureSettings()));
  // Each of these is refused and the default 160 returned: a value above 1200, a unit suffix, a
  // leading space and a number beyond int range; with "0" above and "1" below, the accepted range
  // starts at 1.
  for (const char* interval : {"1201", "160ms", " 160", "99999999999"}) {
    store.Write("capture/interval", interval);
    EXPECT_EQ(LoadCaptureSettings(store).intervalMilliseconds, 160) << interval;
  }
  store.Write("capture/interval", "1");
  EXPECT_EQ(LoadCaptureSettings(store).intervalMilliseconds, 1);
}

}  // namespace
}  // namespace tesselink
