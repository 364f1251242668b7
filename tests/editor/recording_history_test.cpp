#include "editor/recording_history.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "editor/frame_edits.hpp"
#include "model/png_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// Six frames with pictures of their own, two of them equal to their predecessor, one with a
// cursor picture.
Recording SixFrames() {
  Recording recording;
  for (int i = 0; i < 6; ++i) {
    TScreenshot frame;
    const int shade = i == 3 || i == 4 ? 2 : i;  // frames 3 and 4 repeat frame 2
    frame.Im = PictureBytes(
        EncodePng(SolidImage(8, 6, Opaque(static_cast<std::uint8_t>(40 * shade), 0, 0))));
    frame.CurType = i == 1 ? "Undef" : "Arrow";
    if (i == 1) frame.CurPic = SolidImage(64, 64, Opaque(9, 9, 9));
    frame.CurX = 10;
    frame.Title = "frame " + std::to_string(i);
    recording.Append(std::move(frame));
  }
  // Frames 3 and 4 share frame 2's bytes only by value, as frames read from a file would.
  return recording;
}

// Every frame of `a` and `b` holds the same bytes and fields.
void ExpectSameFrames(const Recording& a, const Recording& b, const std::string& what) {
  ASSERT_EQ(a.Count(), b.Count()) << what;
  for (std::size_t i = 0; i < a.Count(); ++i) EXPECT_EQ(a[i], b[i]) << what << ", frame " << i;
}

// Each edit of the Edit page and of the batch editor, undone and redone: undo gives back the
// recording byte for byte and marks it modified; redo gives back the edited one.
TEST(RecordingHistory, EveryEditIsUndoneAndRedoneByteForByte) {
  PanelFields panel;
  panel.visible = false;
  panel.duration = "90";
  panel.title = "new title";
  const std::vector<std::pair<const char*, std::function<void(Recording&)>>> edits = {
      {"apply settings",
       [&](Recording& r) {
         r.ApplyFrameSettings(2, SettingsFromPanel({5, 0}, panel, r[2]));
       }},
      {"delete first", [](Recording& r) { DeleteSelectedFrame(r, 0); }},
      {"delete last", [](Recording& r) { DeleteSelectedFrame(r, 5); }},
      {"duplicate", [](Recording& r) { DuplicateSelectedFrame(r, 1); }},
      {"delete duplicates", [](Recording& r) { DeleteEveryDuplicateFrame(r, {}, ""); }},
      {"external edit",
       [](Recording& r) {
         r.ReplacePicture(4, PictureBytes(EncodePng(SolidImage(8, 6, Opaque(1, 2, 3)))));
       }},
      {"batch position",
       [](Recording& r) {
         ApplyBatchPosition(r, {1, 4}, "100", "50");
       }},
      {"batch type",
       [](Recording& r) {
         ApplyBatchType(r, {0, 5}, "Busy");
       }},
      {"batch visible",
       [](Recording& r) {
         ApplyBatchVisibleAndClicked(r, {3, 3}, false, true);
       }},
      {"batch duration",
       [](Recording& r) {
         ApplyBatchDuration(r, {2, 5}, "250");
       }},
  };
  for (const auto& [name, edit] : edits) {
    Recording recording = SixFrames();
    std::vector<RecordingChange> kept;
    RecordEdit(
        recording, [&] { edit(recording); }, [&](RecordingChange c) { kept.push_back(c); });
    ASSERT_EQ(kept.size(), 1u) << name;
    ASSERT_FALSE(kept[0].Empty()) << name;
    const Recording edited = recording;

    recording.SetModified(false);
    kept[0].Undo(recording);
    ExpectSameFrames(recording, SixFrames(), name);
    EXPECT_TRUE(recording.Modified()) << name;
    recording.SetModified(false);
    kept[0].Redo(recording);
    ExpectSameFrames(recording, edited, name);
    EXPECT_TRUE(recording.Modified()) << name;
  }
}

TEST(RecordingHistory, AChangeKeepsOnlyTheFramesThatChanged) {
  Recording recording = SixFrames();
  std::vector<RecordingChange> kept;
  const auto keep = [&](RecordingChange c) { kept.push_back(std::move(c)); };
  RecordEdit(
      recording, [&] { DuplicateSelectedFrame(recording, 3); }, keep);
  RecordEdit(
      recording,
      [&] {
        ApplyBatchDuration(recording, {1, 2}, "77");
      },
      keep);
  RecordEdit(
      recording,
      [&] {
        ApplyBatchDuration(recording, {1, 2}, "77");
      },
      keep);  // again
  RecordEdit(
      recording, [&] { DeleteSelectedFrame(recording, 6); }, keep);
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].First(), 4u);
  EXPECT_EQ(kept[0].FramesBefore(), 0u);
  EXPECT_EQ(kept[0].FramesAfter(), 1u);
  EXPECT_EQ(kept[1].First(), 1u);
  EXPECT_EQ(kept[1].FramesBefore(), 2u);
  EXPECT_EQ(kept[1].FramesAfter(), 2u);
  EXPECT_TRUE(kept[2].Empty()) << "nothing changed the second time";
  EXPECT_EQ(kept[3].First(), 6u);
  EXPECT_EQ(kept[3].FramesBefore(), 1u);
  EXPECT_EQ(kept[3].FramesAfter(), 0u);

  // Undone in the opposite order, the edits give back the first recording.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) it->Undo(recording);
  ExpectSameFrames(recording, SixFrames(), "all undone");
  for (const RecordingChange& change : kept) change.Redo(recording);
  EXPECT_EQ(recording.Count(), 6u);
  EXPECT_EQ(recording[2].Dur, 77);

  // A change that no longer fits the recording changes nothing.
  Recording shorter;
  EXPECT_THROW(kept[3].Undo(shorter), std::out_of_range);
  EXPECT_TRUE(shorter.Empty());
}

TEST(RecordingHistory, AnEditThatFailsPartWayStillGivesWhatItChanged) {
  Recording recording;
  for (int i = 0; i < 4; ++i) {
    TScreenshot frame;
    frame.Im = PictureBytes({7});
    recording.Append(frame);
  }
  std::vector<RecordingChange> kept;
  int calls = 0;
  EXPECT_THROW(RecordEdit(
                   recording,
                   [&] {
                     DeleteEveryDuplicateFrame(
                         recording,
                         [&](const std::string&) {
                           if (++calls == 3) throw std::runtime_error("stop");
                         },
                         "title");
                   },
                   [&](RecordingChange c) { kept.push_back(std::move(c)); }),
               std::runtime_error);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(recording.Count(), 2u);
  kept[0].Undo(recording);
  EXPECT_EQ(recording.Count(), 4u);
}

}  // namespace
}  // namespace tesselink
