/*
 * Checks how ChooseCaptureBackEnd picks a back end from the session type, the Wayland display and
 * the override variable, and that a module that cannot be loaded raises CaptureUnavailableError
 * naming its path and the loader's reason.
 */
#include "capture/desktop_module.hpp"

#include <gtest/gtest.h>

#include "capture/capture_availability.hpp"

namespace tesselink {
namespace {

TEST(CaptureBackEndChoice, TheSessionChoosesAndTheVariableOverrides) {
  struct Case {
    CaptureEnvironment environment;
    std::string_view backEnd;
  };
  // Fields are {sessionType, waylandDisplay, backEnd}. A non-empty backEnd always wins; otherwise
  // a "wayland" session or any Wayland display gives wayland, and everything else, the empty
  // environment included, gives x11.
  const Case cases[] = {
      {{"wayland", "wayland-0", ""}, "wayland"},
      {{"wayland", "", ""}, "wayland"},
      {{"", "wayland-1", ""}, "wayland"},  // no session type, a Wayland display: Wayland
      {{"x11", "", ""}, "x11"},
      {{"tty", "", ""}, "x11"},
      {{"", "", ""}, "x11"},
      {{"wayland", "wayland-0", "x11"}, "x11"},  // who knows better: X programs on Xwayland
      {{"x11", "", "wayland"}, "wayland"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseCaptureBackEnd(c.environment).name, c.backEnd)
        << c.environment.sessionType << "/" << c.environment.waylandDisplay << "/"
        << c.environment.backEnd;
  }
  try {
    // An unknown override is an error, not a fallback to the session's choice, and the message is
    // compared exactly.
    ChooseCaptureBackEnd({"wayland", "", "pipewire"});
    FAIL() << "an unknown back end was accepted";
  } catch (const CaptureUnavailableError& e) {
    EXPECT_STREQ(e.what(),
                 "TESSELINK_CAPTURE is \"pipewire\", which is no screen capture back end; use one "
                 "of wayland, x11, or unset it");
  }
}

TEST(CaptureBackEndChoice, AMissingModuleIsNamedWithTheLoadersReason) {
  try {
    LoadedDesktop loaded("/nonexistent-folder", kCaptureBackEnds.front());
    FAIL() << "a missing module loaded";
  } catch (const CaptureUnavailableError& e) {
    const std::string message = e.what();
    // The module path is the folder plus "tesselink-capture-" and the back end's name plus ".so",
    // and front() is the wayland entry.
    EXPECT_NE(message.find("/nonexistent-folder/tesselink-capture-wayland.so"), std::string::npos)
        << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace tesselink
