/*
 * Tests the free functions that edit a Recording outside any session. They turn the settings panel
 * into FrameSettings, delete or duplicate the selected frame, delete repeated frames with a
 * progress title, pick a batch range, and write panel values across that range. Several tests also
 * check which functions set Recording::Modified and which do not.
 */
#include "editor/frame_edits.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "model/cursor_types.hpp"

namespace tesselink {
namespace {

// The picture bytes come from `picture`, with an Arrow cursor at 0,0 by default. The duration is
// left as TScreenshot sets it.
TScreenshot Frame(std::uint8_t picture, std::string type = "Arrow", int x = 0, int y = 0) {
  TScreenshot frame;
  frame.Im = PictureBytes({picture, 1, 2});
  frame.CurType = std::move(type);
  frame.CurX = x;
  frame.CurY = y;
  frame.Title = "t" + std::to_string(picture);
  return frame;
}

// Frames are appended in the order given, so frame i holds the i-th picture number.
Recording FramesWithPictures(std::initializer_list<std::uint8_t> pictures) {
  Recording recording;
  for (const std::uint8_t p : pictures) recording.Append(Frame(p));
  return recording;
}

std::vector<std::string> Titles(const Recording& recording) {
  std::vector<std::string> titles;
  for (const TScreenshot& frame : recording.Frames()) titles.push_back(frame.Title);
  return titles;
}

TEST(ApplySettings, ThePanelGivesEveryFieldOfTheFrame) {
  // The box position is copied into CurX/CurY as given; a negative y is kept.
  const Point box{68, -3};
  PanelFields panel;
  panel.visible = true;
  panel.selectedType = "Link";
  panel.clicked = true;
  panel.duration = "250";
  panel.title = "Chapter";
  const TScreenshot frame = Frame(1, "Busy");
  FrameSettings settings = SettingsFromPanel(box, panel, frame);
  EXPECT_EQ(settings.CurX, 68);
  EXPECT_EQ(settings.CurY, -3);
  EXPECT_EQ(settings.CurType, "Link");
  EXPECT_TRUE(settings.Down);
  EXPECT_EQ(settings.Dur, 250);
  EXPECT_EQ(settings.Title, "Chapter");

  // Not visible: "None", and the position is kept all the same.
  panel.visible = false;
  settings = SettingsFromPanel(box, panel, frame);
  EXPECT_EQ(settings.CurType, "None");
  EXPECT_EQ(settings.CurX, 68);

  // A duration field that is empty or holds no integer leaves the duration alone.
  for (const char* text : {"", "12ms", "99999999999"}) {
    panel.duration = text;
    EXPECT_EQ(SettingsFromPanel(box, panel, frame).Dur, std::nullopt) << text;
  }

  // Visible with no type selected: the frame's own type, or the arrow for a hidden cursor.
  panel.visible = true;
  panel.selectedType.clear();
  EXPECT_EQ(SettingsFromPanel(box, panel, frame).CurType, "Busy");
  // A visible cursor with no type selected on a frame whose type is "None" becomes "Arrow".
  EXPECT_EQ(SettingsFromPanel(box, panel, Frame(1, "None")).CurType, "Arrow");
}

TEST(DeleteFrame, SelectsTheSameIndexOrTheNewLastFrameAndMarksModified) {
  Recording recording = FramesWithPictures({0, 1, 2, 3});
  // Deleting index 1 keeps the selection at 1, where t2 now sits.
  EXPECT_EQ(DeleteSelectedFrame(recording, 1), 1);
  EXPECT_EQ(Titles(recording), (std::vector<std::string>{"t0", "t2", "t3"}));
  EXPECT_TRUE(recording.Modified());
  EXPECT_EQ(DeleteSelectedFrame(recording, 2), 1) << "the last frame: the new last one";
  EXPECT_EQ(DeleteSelectedFrame(recording, 0), 0);
  EXPECT_EQ(DeleteSelectedFrame(recording, 0), -1) << "the only frame: none remains";
  EXPECT_TRUE(recording.Empty());

  // No frame selected: nothing goes, but the recording is marked modified all the same.
  Recording untouched = FramesWithPictures({0, 1});
  EXPECT_EQ(DeleteSelectedFrame(untouched, -1), -1);
  // An index past the end deletes nothing and is clamped to the last frame, index 1.
  EXPECT_EQ(DeleteSelectedFrame(untouched, 5), 1);
  EXPECT_EQ(untouched.Count(), 2u);
  EXPECT_TRUE(untouched.Modified());
}

TEST(DuplicateFrame, InsertsAnEqualCopyWithoutMarkingModified) {
  Recording recording = FramesWithPictures({0, 1, 2, 3, 4});
  // The copy is inserted right after frame 3, so t3 appears twice and t4 moves to index 5.
  ASSERT_TRUE(DuplicateSelectedFrame(recording, 3));
  EXPECT_EQ(recording.Count(), 6u);
  EXPECT_EQ(recording[3], recording[4]);
  EXPECT_EQ(Titles(recording), (std::vector<std::string>{"t0", "t1", "t2", "t3", "t3", "t4"}));
  EXPECT_FALSE(recording.Modified());
  // An index outside the recording returns false and inserts nothing.
  EXPECT_FALSE(DuplicateSelectedFrame(recording, -1));
  EXPECT_FALSE(DuplicateSelectedFrame(recording, 6));
  EXPECT_EQ(recording.Count(), 6u);
}

TEST(DeleteDuplicates, KeepsFramesThatDifferInPictureOrCursorAndRestoresTheTitle) {
  Recording recording;
  for (int i = 0; i < 5; ++i) {
    TScreenshot same = Frame(7);
    same.Dur = 100 + i;  // neither duration nor title counts
    same.Title = "same " + std::to_string(i);
    recording.Append(same);
  }
  TScreenshot clicked = Frame(7);
  clicked.Down = true;  // differs only in Down: stays
  recording.Append(clicked);
  // Same picture as frame 0, but the cursor is at x = 1.
  recording.Append(Frame(7, "Arrow", 1, 0));  // another position: stays
  recording.Append(Frame(7, "Busy", 1, 0));   // another type: stays
  recording.Append(Frame(8, "Busy", 1, 0));   // another picture: stays
  recording.Append(Frame(8, "Busy", 1, 0));   // goes

  std::vector<std::string> titles;
  // Frames 1 to 4 repeat frame 0 and frame 9 repeats frame 8, so five frames go.
  const std::size_t deleted = DeleteEveryDuplicateFrame(
      recording, [&](const std::string& t) { titles.push_back(t); }, "Tesselink");
  EXPECT_EQ(deleted, 5u);
  ASSERT_EQ(recording.Count(), 5u);
  EXPECT_EQ(recording[0].Title, "same 0") << "the frame before keeps its own duration and title";
  EXPECT_EQ(recording[0].Dur, 100);
  EXPECT_TRUE(recording[1].Down);
  EXPECT_FALSE(recording.Modified());
  // One title per deleted frame, from the last index down, then the given title is restored.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Deleting duplicate frame #9", "Deleting duplicate frame #4",
                                      "Deleting duplicate frame #3", "Deleting duplicate frame #2",
                                      "Deleting duplicate frame #1", "Tesselink"}));

  // An error stops the loop; frames deleted so far stay deleted and the title comes back.
  Recording three = FramesWithPictures({5, 5, 5});
  titles.clear();
  // Three equal frames. The second title call throws, so frame 2 is deleted first and frame 1
  // survives.
  EXPECT_THROW(DeleteEveryDuplicateFrame(
                   three,
                   [&](const std::string& t) {
                     titles.push_back(t);
                     if (titles.size() == 2) throw std::runtime_error("stop");
                   },
                   "Tesselink"),
               std::runtime_error);
  EXPECT_EQ(three.Count(), 2u);
  // The restore call is the third title, so the counter that throws at two does not fire again.
  EXPECT_EQ(titles.back(), "Tesselink");
}

TEST(BatchEditor, RangeRunsFromTheSmallerToTheLargerFrame) {
  // The first argument is the selected frame, the second the clicked one; the range is ordered low
  // to high.
  EXPECT_EQ(BatchRangeFor(7, 2), (BatchRange{2, 7}));
  EXPECT_EQ(BatchRangeFor(7, 9), (BatchRange{7, 9}));
  EXPECT_EQ(BatchRangeFor(7, 7), std::nullopt) << "the selected frame itself is just shown";
  // With no frame selected (-1), there is no range.
  EXPECT_EQ(BatchRangeFor(-1, 3), std::nullopt);
  EXPECT_EQ(BatchHeading({2, 7}), "Batch tiles editor (2 to 7)");
}

TEST(BatchEditor, EachButtonWritesItsValueIntoEveryFrameOfTheRange) {
  Recording recording;
  // Ten frames, all hidden ("None"), with the cursor at 5,5.
  for (int i = 0; i < 10; ++i) recording.Append(Frame(static_cast<std::uint8_t>(i), "None", 5, 5));
  const Recording before = recording;
  const BatchRange range{2, 7};
  // Both ends of the range are included.
  const auto inRange = [&](std::size_t i) { return i >= 2 && i <= 7; };

  // Both fields are needed, and each loses 32 on the way in: 100 becomes 68 and 50 becomes 18.
  EXPECT_TRUE(ApplyBatchPosition(recording, range, "100", "50"));
  EXPECT_FALSE(ApplyBatchPosition(recording, range, "100", ""));    // only x: nothing
  EXPECT_FALSE(ApplyBatchPosition(recording, range, "1e2", "50"));  // not an integer: nothing
  EXPECT_TRUE(ApplyBatchVisibleAndClicked(recording, range, true, false));
  EXPECT_TRUE(ApplyBatchDuration(recording, range, "250"));
  EXPECT_FALSE(ApplyBatchDuration(recording, range, ""));
  EXPECT_FALSE(ApplyBatchType(recording, range, ""));  // no type selected: nothing
  for (std::size_t i = 0; i < 10; ++i) {
    const TScreenshot& frame = recording[i];
    if (!inRange(i)) {
      EXPECT_EQ(frame, before[i]) << i;
      continue;
    }
    EXPECT_EQ(frame.CurX, 68) << i;
    EXPECT_EQ(frame.CurY, 18) << i;
    EXPECT_EQ(frame.CurType, "None") << "visible checked keeps the type, also None";
    EXPECT_FALSE(frame.Down);
    EXPECT_EQ(frame.Dur, 250);
    EXPECT_EQ(frame.Title, before[i].Title);
  }
  EXPECT_TRUE(ApplyBatchType(recording, range, "Link"));
  // Over frames 2 to 3: hidden sets the type back to "None" and clicked sets Down. Frame 4 keeps
  // "Link".
  EXPECT_TRUE(ApplyBatchVisibleAndClicked(recording, {2, 3}, false, true));
  EXPECT_EQ(recording[2].CurType, "None");
  EXPECT_TRUE(recording[3].Down);
  EXPECT_EQ(recording[4].CurType, "Link");
  EXPECT_FALSE(recording.Modified()) << "no batch button marks the recording modified";
}

}  // namespace
}  // namespace tesselink
