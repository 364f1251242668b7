#include "capture/capture_availability.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(CaptureAvailability, WaylandWithoutAnXServerThatSeesTheDesktopIsRefusedInOneSentence) {
  const struct {
    SessionFacts facts;
    const char* expected;  // part of the message, or nullptr when capture can run
  } cases[] = {
      {{false, ":0", true, false}, nullptr},
      {{true, ":5", true, false}, nullptr},  // a real X server (Xvfb) inside a Wayland session
      {{true, ":0", true, true}, "this is a Wayland session"},
      {{true, "", false, false}, "this is a Wayland session"},
      {{false, ":3", false, false}, "Cannot open the X display :3"},
      {{false, "", false, false}, "(DISPLAY is not set)"},
  };
  for (const auto& c : cases) {
    const auto reason = CaptureUnavailableReason(c.facts);
    if (!c.expected) {
      EXPECT_EQ(reason, std::nullopt);
      continue;
    }
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(c.expected), std::string::npos) << *reason;
    EXPECT_EQ(reason->back(), '.');
    EXPECT_EQ(reason->find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace tesselink
