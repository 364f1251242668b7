#include <gtest/gtest.h>

#include "model/cursor_types.hpp"
#include "model/recording.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

TEST(Recording, AppendStartsWithDefaultsAndDuration360) {
  Recording recording;
  const TScreenshot& frame = recording.Append();
  EXPECT_EQ(frame.Dur, 360);
  EXPECT_TRUE(frame.Im.empty());
  EXPECT_EQ(frame.CurX, 0);
  EXPECT_FALSE(frame.Down);
  EXPECT_FALSE(frame.CurPic.has_value());
  EXPECT_TRUE(frame.Title.empty());
}

TEST(Recording, InsertCopyIsDeepAndDeleteRemovesTheRightFrame) {
  Recording recording;
  recording.Append().Title = "first";
  TScreenshot& second = recording.Append();
  second.Title = "second";
  second.Im = {1, 2, 3};
  second.CurType = "Undef";
  second.CurPic = testing::SolidImage(64, 64, Opaque(1, 2, 3));
  recording.Append().Title = "third";

  recording.InsertCopyAfter(1);
  ASSERT_EQ(recording.Count(), 4u);
  EXPECT_EQ(recording[2], recording[1]);
  recording[2].Im[0] = 9;
  recording[2].CurPic->SetPixel(0, 0, Opaque(9, 9, 9));
  EXPECT_EQ(recording[1].Im[0], 1) << "the copy shares its picture bytes";
  EXPECT_EQ(recording[1].CurPic->Pixel(0, 0), Opaque(1, 2, 3)) << "the copy shares its cursor";
  EXPECT_EQ(recording[3].Title, "third");

  recording.Delete(0);
  EXPECT_EQ(recording[0].Title, "second");
  EXPECT_THROW(recording.Delete(3), std::out_of_range);
  EXPECT_THROW(recording.InsertCopyAfter(3), std::out_of_range);
}

TEST(Recording, ResetEmptiesCallsTheEditorHooksAndClearsModified) {
  Recording recording;
  recording.Append();
  recording.Append();
  recording.SetModified(true);
  std::vector<std::string> calls;
  ResetHooks hooks;
  hooks.clearEditorViews = [&] { calls.push_back("views"); };
  hooks.disposeThumbnail = [&](std::size_t i) { calls.push_back("thumb" + std::to_string(i)); };
  hooks.disableRecordingCommands = [&] { calls.push_back("buttons"); };
  recording.ResetRecording(hooks);
  EXPECT_TRUE(recording.Empty());
  EXPECT_FALSE(recording.Modified());
  EXPECT_EQ(calls, (std::vector<std::string>{"views", "thumb0", "thumb1", "buttons"}));

  calls.clear();
  recording.SetModified(true);
  recording.ResetRecording(hooks);  // an empty recording only resets the views and buttons
  EXPECT_EQ(calls, (std::vector<std::string>{"views", "buttons"}));
  EXPECT_FALSE(recording.Modified());
}

TEST(CursorTypes, VocabularyTablesAndNames) {
  EXPECT_EQ(kCursorTypeListNames.front(), "Arrow");
  EXPECT_EQ(kCursorTypeListNames.back(), "Undef");
  for (std::size_t i = 0; i < kStandardCursorNames.size(); ++i) {
    EXPECT_EQ(kStandardCursorNames[i], kCursorTypeListNames[i]);
  }
  EXPECT_TRUE(IsCursorTypeName("None"));
  EXPECT_TRUE(IsCursorTypeName("NWSE"));
  EXPECT_FALSE(IsCursorTypeName("link"));
  EXPECT_EQ(CanonicalCursorTypeName("link"), "Link");
  EXPECT_EQ(CanonicalCursorTypeName("NONE"), "None");
  EXPECT_FALSE(CanonicalCursorTypeName("Pointer").has_value());
}

}  // namespace
}  // namespace tesselink
