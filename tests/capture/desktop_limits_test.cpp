/*
 * Checks that DesktopLimitsNote and HowToStopCapture turn a DesktopCapabilities value into text
 * for the user. A desktop that lacks nothing gets an empty note, and each missing capability adds
 * or removes a known phrase. Each test case starts from one of two baseline desktops and clears a
 * single flag, so a phrase can be tied to that flag alone.
 */
#include "capture/desktop_limits.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

// Each desktop as its back end describes itself.
DesktopCapabilities X11Desktop() {
  // The initialisation is positional, so it follows the member order of DesktopCapabilities: the
  // first seven members are true and the eighth false, and reordering the members changes what
  // this desktop claims.
  return DesktopCapabilities{true, true, true, true, true, true, true, false};
}

// Only these four flags are set; every other one keeps whatever DesktopCapabilities defaults it
// to.
DesktopCapabilities GnomeWayland() {
  DesktopCapabilities gnome;
  gnome.cursorAsData = true;
  gnome.inputIdleTime = true;
  gnome.regionCrop = true;
  gnome.desktopEndsCapture = true;
  return gnome;
}

TEST(DesktopLimitsTest, ThePageTellsWhatThisDesktopLacksAndNothingWhereItLacksNothing) {
  EXPECT_EQ(DesktopLimitsNote(X11Desktop()), "");

  DesktopCapabilities noMetadata = GnomeWayland();
  noMetadata.cursorAsData = false;
  DesktopCapabilities noStopControl = GnomeWayland();
  noStopControl.desktopEndsCapture = false;
  DesktopCapabilities onlyClicksMissing = X11Desktop();
  onlyClicksMissing.mouseButtons = false;

  struct Case {
    const char* desktop;
    DesktopCapabilities capabilities;
    std::vector<std::string> says;
    std::vector<std::string> doesNotSay;
  };
  const std::vector<Case> cases = {
      {"GNOME",
       GnomeWayland(),
       {"hotkeys do nothing", "bring this window back or stop the screen sharing",
        "Mouse clicks are not recorded", "\"Active window\" records the window you choose"},
       {"cursor stays in the pictures"}},
      {"a portal without cursor metadata",
       noMetadata,
       {"cursor stays in the pictures", "every frame's cursor type is \"None\""},
       {}},
      {"a desktop without its own stop control",
       noStopControl,
       {"to stop a capture, bring this window back."},
       {"screen sharing"}},
      {"keys but no buttons",
       onlyClicksMissing,
       {"Mouse clicks are not recorded"},
       {"hotkeys", "cursor", "Active window"}},
  };
  // Phrases are matched as substrings, so the surrounding wording may change; on failure the whole
  // note is printed with the case's name.
  for (const Case& c : cases) {
    const std::string note = DesktopLimitsNote(c.capabilities);
    for (const std::string& text : c.says) {
      EXPECT_NE(note.find(text), std::string::npos) << c.desktop << ": " << note;
    }
    for (const std::string& text : c.doesNotSay) {
      EXPECT_EQ(note.find(text), std::string::npos) << c.desktop << ": " << note;
    }
  }
}

TEST(DesktopLimitsTest, TheCountdownNamesAWayToStopThatWorksHere) {
  // Here the key name is quoted; on the other desktops below the key is ignored, and the text
  // names the desktop's own indicator only while desktopEndsCapture is set.
  EXPECT_EQ(HowToStopCapture(X11Desktop(), "F11"), "Press F11 to stop capture.");
  EXPECT_EQ(HowToStopCapture(GnomeWayland(), "Escape"),
            "To stop capture, bring this window back or stop the screen sharing from the "
            "desktop's own indicator.");
  DesktopCapabilities noStopControl = GnomeWayland();
  noStopControl.desktopEndsCapture = false;
  EXPECT_EQ(HowToStopCapture(noStopControl, "Escape"), "To stop capture, bring this window back.");
}

}  // namespace
}  // namespace tesselink
