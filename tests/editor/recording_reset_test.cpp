/*
 * Checks that ResetRecording empties the recording, clears modified and calls its hooks in order:
 * views first, then one thumbnail disposal per frame index, then the command disabling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/recording_reset.hpp"

namespace tesselink {
namespace {

TEST(RecordingReset, ResetEmptiesCallsTheEditorHooksAndClearsModified) {
  Recording recording;
  recording.Append(TScreenshot{});
  recording.Append(TScreenshot{});
  recording.SetModified(true);
  std::vector<std::string> calls;
  ResetHooks hooks;
  hooks.clearEditorViews = [&] { calls.push_back("views"); };
  // Each call receives a frame index, so two frames give "thumb0" then "thumb1".
  hooks.disposeThumbnail = [&](std::size_t i) { calls.push_back("thumb" + std::to_string(i)); };
  hooks.disableRecordingCommands = [&] { calls.push_back("buttons"); };
  ResetRecording(recording, hooks);
  EXPECT_TRUE(recording.Empty());
  EXPECT_FALSE(recording.Modified());
  EXPECT_EQ(calls, (std::vector<std::string>{"views", "thumb0", "thumb1", "buttons"}));

  calls.clear();
  recording.SetModified(true);
  ResetRecording(recording, hooks);  // an empty recording only resets the views and buttons
  EXPECT_EQ(calls, (std::vector<std::string>{"views", "buttons"}));
  EXPECT_FALSE(recording.Modified());
}

}  // namespace
}  // namespace tesselink
