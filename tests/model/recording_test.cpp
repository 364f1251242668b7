/*
 * Tests Recording, the ordered list of TScreenshot frames, together with its snapshots and the
 * helpers that check frame pictures and cursor names. Frame builds a frame from picture bytes and
 * cursor fields. FiveFrames builds a fixed recording whose titles "0" to "4" make changes of order
 * easy to read through Titles. The tests cover which edits set Modified, single and batch edits
 * over inclusive ranges, and bad indices that throw and change nothing. They also cover deleting
 * duplicates with its callback, snapshots that share picture buffers and stay fixed while the
 * recording changes, and partial restores.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "model/cursor_types.hpp"
#include "model/frame_pictures.hpp"
#include "model/png_codec.hpp"
#include "model/recording.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// Im takes the vector over without copying, and every field not set here keeps its default, such
// as a Dur of 360.
TScreenshot Frame(std::vector<std::uint8_t> im, std::string type = "Arrow", int x = 0, int y = 0,
                  std::string title = {}) {
  TScreenshot frame;
  frame.Im = PictureBytes(std::move(im));
  frame.CurType = std::move(type);
  frame.CurX = x;
  frame.CurY = y;
  frame.Title = std::move(title);
  return frame;
}

// Five frames with distinct pictures and titles "0" .. "4"; frame 1 has its own cursor.
Recording FiveFrames() {
  Recording recording;
  for (int i = 0; i < 5; ++i) {
    // Frame i has picture {i, 1, 2} and its cursor at (10 i, 20 i), so frame 1's picture is {1, 1,
    // 2}. Only frame 1 has a CurPic and the type "Undef".
    TScreenshot frame = Frame({static_cast<std::uint8_t>(i), 1, 2}, i == 1 ? "Undef" : "Arrow",
                              10 * i, 20 * i, std::to_string(i));
    if (i == 1) frame.CurPic = SolidImage(64, 64, Opaque(1, 2, 3));
    recording.Append(std::move(frame));
  }
  return recording;
}

std::vector<std::string> Titles(const Recording& recording) {
  std::vector<std::string> titles;
  for (const TScreenshot& frame : recording.Frames()) titles.push_back(frame.Title);
  return titles;
}

TEST(Recording, NewFrameStartsEmptyWithDuration360) {
  const TScreenshot frame;
  EXPECT_EQ(frame.Dur, 360);
  EXPECT_TRUE(frame.Im.empty());
  EXPECT_EQ(frame.CurX, 0);
  EXPECT_FALSE(frame.Down);
  EXPECT_FALSE(frame.CurPic.has_value());
  EXPECT_TRUE(frame.Title.empty());
  Recording recording;
  recording.Append(frame);
  EXPECT_EQ(recording[0], frame);
  EXPECT_FALSE(recording.Modified());
}

// What each change does to Modified, starting from false and from true.
TEST(Recording, EachChangeSetsModifiedOnlyWhereTheEditorSaysSo) {
  FrameSettings settings;
  settings.CurType = "Link";
  // setsModified is true only for applying settings, deleting a frame and both forms of
  // RestoreFrames. Appends, duplicates, batch changes, picture replacement and the export fallback
  // leave the flag as it was.
  const struct {
    const char* change;
    std::function<void(Recording&)> apply;
    bool setsModified;
  } cases[] = {
      {"append", [](Recording& r) { r.Append(Frame({9})); }, false},
      {"capture duration", [](Recording& r) { r.SetFrameDuration(4, 123); }, false},
      {"apply settings", [&](Recording& r) { r.ApplyFrameSettings(2, settings); }, true},
      {"delete frame", [](Recording& r) { r.DeleteFrame(0); }, true},
      {"duplicate frame", [](Recording& r) { r.DuplicateFrame(3); }, false},
      {"delete duplicates", [](Recording& r) { r.DeleteDuplicateFrames(); }, false},
      {"external editor",
       [](Recording& r) {
         r.ReplacePicture(1, PictureBytes({7, 7}));
       },
       false},
      {"batch position", [](Recording& r) { r.SetCursorPositions(0, 4, 68, 18); }, false},
      {"batch type", [](Recording& r) { r.SetCursorTypes(1, 2, "Busy"); }, false},
      {"batch visible", [](Recording& r) { r.SetVisibleAndClicked(0, 0, false, true); }, false},
      {"batch duration", [](Recording& r) { r.SetDurations(2, 3, 250); }, false},
      {"export fallback", [](Recording& r) { r.StoreCursorsAsArrow(std::vector<std::size_t>{1}); },
       false},
      {"undo", [](Recording& r) { r.RestoreFrames(FiveFrames().Snapshot()); }, true},
      {"undo one edit", [](Recording& r) { r.RestoreFrames(1, 0, {}); }, true},
  };
  for (const auto& c : cases) {
    for (const bool before : {false, true}) {
      Recording recording = FiveFrames();
      recording.SetModified(before);
      c.apply(recording);
      // No change clears the flag, so a recording that starts as modified stays modified in every
      // case.
      EXPECT_EQ(recording.Modified(), before || c.setsModified) << c.change << " from " << before;
    }
  }
  Recording imported = FiveFrames();
  imported.SetModified(true);
  // Count stays 5 rather than 10, so TakeFramesOf replaces the frames instead of adding them, and
  // it clears Modified even from true.
  imported.TakeFramesOf(FiveFrames());
  EXPECT_FALSE(imported.Modified()) << "an import clears it";
  EXPECT_EQ(imported.Count(), 5u);
}

TEST(Recording, ApplyFrameSettingsStoresEveryFieldAndKeepsTheDurationWhenNoneIsGiven) {
  Recording recording = FiveFrames();
  FrameSettings settings;
  settings.CurX = 68;
  settings.CurY = -5;
  settings.CurType = "None";
  settings.Down = true;
  settings.Title = "";
  recording.ApplyFrameSettings(2, settings);
  const TScreenshot& frame = recording[2];
  EXPECT_EQ(frame.CurX, 68);
  EXPECT_EQ(frame.CurY, -5);
  EXPECT_EQ(frame.CurType, "None");
  EXPECT_TRUE(frame.Down);
  EXPECT_EQ(frame.Dur, 360);
  EXPECT_EQ(frame.Title, "");
  settings.Dur = 40;
  recording.ApplyFrameSettings(2, settings);
  EXPECT_EQ(recording[2].Dur, 40);
  EXPECT_EQ(recording[1], FiveFrames()[1]) << "other frames keep their fields";
}

TEST(Recording, DuplicateIsAnEqualCopyAndDeleteRemovesTheRightFrame) {
  Recording recording = FiveFrames();
  // The copy is inserted right after the original, at index 2, so the later frames move up by one.
  recording.DuplicateFrame(1);
  ASSERT_EQ(recording.Count(), 6u);
  EXPECT_EQ(recording[2], recording[1]);
  // The copy shares the unchangeable bytes; replacing its picture leaves the original alone.
  EXPECT_TRUE(recording[2].Im.SharesBufferWith(recording[1].Im));
  // Replacing frame 2's picture swaps its PictureBytes instead of writing into the shared buffer,
  // so frame 1 still reads {1, 1, 2}, and the copied CurPic is untouched.
  recording.ReplacePicture(2, PictureBytes({9, 9}));
  EXPECT_EQ(recording[1].Im, (std::vector<std::uint8_t>{1, 1, 2}));
  EXPECT_EQ(recording[2].Im, (std::vector<std::uint8_t>{9, 9}));
  EXPECT_EQ(*recording[2].CurPic, SolidImage(64, 64, Opaque(1, 2, 3)));

  // After index 0 is deleted, the titles are 1, 1, 2, 3, 4, and index 4 is then the last frame,
  // "4".
  recording.DeleteFrame(0);
  EXPECT_EQ(Titles(recording), (std::vector<std::string>{"1", "1", "2", "3", "4"}));
  recording.DeleteFrame(4);
  EXPECT_EQ(Titles(recording), (std::vector<std::string>{"1", "1", "2", "3"}));
}

TEST(Recording, IndicesAndRangesOutsideTheRecordingChangeNothing) {
  Recording recording = FiveFrames();
  const std::vector<TScreenshot> before = recording.Frames();
  // Each call names index 5 of a five-frame recording, a range that ends past it, or a range that
  // runs backwards from 3 to 2. Even the list {1, 5} leaves frame 1 alone, so the whole list is
  // checked before any frame changes.
  EXPECT_THROW(recording.DeleteFrame(5), std::out_of_range);
  EXPECT_THROW(recording.DuplicateFrame(5), std::out_of_range);
  EXPECT_THROW(recording.ApplyFrameSettings(5, {}), std::out_of_range);
  EXPECT_THROW(recording.ReplacePicture(5, {}), std::out_of_range);
  EXPECT_THROW(recording.SetFrameDuration(5, 1), std::out_of_range);
  EXPECT_THROW(recording.SetDurations(3, 5, 1), std::out_of_range);
  EXPECT_THROW(recording.SetDurations(3, 2, 1), std::out_of_range);
  EXPECT_THROW(recording.StoreCursorsAsArrow(std::vector<std::size_t>{1, 5}), std::out_of_range);
  EXPECT_THROW((void)recording[5], std::out_of_range);
  EXPECT_EQ(recording.Frames(), before);
  EXPECT_FALSE(recording.Modified());
}

TEST(Recording, DeleteDuplicatesComparesPictureAndCursorButNotDurationOrTitle) {
  Recording recording;
  const std::vector<std::uint8_t> a = {1, 2, 3};
  // Frames t0 to t4 match in picture, cursor type and position and differ only in title; frame 1
  // then gets a duration of 99.
  for (int i = 0; i < 5; ++i) recording.Append(Frame(a, "Arrow", 5, 5, "t" + std::to_string(i)));
  TScreenshot clicked = Frame(a, "Arrow", 5, 5, "clicked");
  clicked.Down = true;
  recording.Append(clicked);                         // differs in Down: stays
  recording.Append(Frame(a, "Link", 5, 5, "link"));  // differs in type: stays
  recording.Append(Frame({4}, "Link", 5, 5, "other picture"));
  recording.SetFrameDuration(1, 99);

  std::vector<std::size_t> deleted;
  // The four frames that match frame 0 are deleted. The callback gets their indices from the last
  // down, and the return value counts the deletions.
  EXPECT_EQ(recording.DeleteDuplicateFrames([&](std::size_t i) { deleted.push_back(i); }), 4u);
  EXPECT_EQ(deleted, (std::vector<std::size_t>{4, 3, 2, 1}));
  EXPECT_EQ(Titles(recording),
            (std::vector<std::string>{"t0", "clicked", "link", "other picture"}));
  EXPECT_EQ(recording[0].Dur, 360) << "the frame before a duplicate keeps its own duration";

  // An error from the window stops the loop; what was deleted stays deleted.
  Recording stopped;
  for (int i = 0; i < 4; ++i) stopped.Append(Frame(a, "Arrow", 0, 0, std::to_string(i)));
  // The callback runs before each deletion: frame 3 goes after its call, and the call for 2
  // throws, so frame 2 survives.
  EXPECT_THROW(stopped.DeleteDuplicateFrames([](std::size_t i) {
    if (i == 2) throw std::runtime_error("window gone");
  }),
               std::runtime_error);
  EXPECT_EQ(Titles(stopped), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(Recording, BatchChangesCoverTheRangeWithBothEnds) {
  Recording recording = FiveFrames();
  // Both ends of a range are included, so frames 1, 2 and 3 get (68, 18) and 250, while frame 0
  // keeps (0, 0) and frame 4 keeps (40, 80).
  recording.SetCursorPositions(1, 3, 68, 18);
  recording.SetDurations(1, 3, 250);
  recording.SetCursorTypes(2, 3, "Busy");
  for (std::size_t i = 0; i < 5; ++i) {
    const bool inside = i >= 1 && i <= 3;
    EXPECT_EQ(recording[i].CurX, inside ? 68 : 10 * static_cast<int>(i)) << i;
    EXPECT_EQ(recording[i].CurY, inside ? 18 : 20 * static_cast<int>(i)) << i;
    EXPECT_EQ(recording[i].Dur, inside ? 250 : 360) << i;
  }
  // Frame 1 lies outside the range 2..3, so it keeps "Undef".
  EXPECT_EQ(recording[1].CurType, "Undef");
  EXPECT_EQ(recording[2].CurType, "Busy");

  // Visible keeps the type, hidden makes it "None"; the click follows the box either way.
  recording.SetVisibleAndClicked(3, 4, true, true);
  EXPECT_EQ(recording[3].CurType, "Busy");
  EXPECT_TRUE(recording[4].Down);
  recording.SetVisibleAndClicked(0, 1, false, false);
  EXPECT_EQ(recording[0].CurType, "None");
  EXPECT_EQ(recording[1].CurType, "None");
  recording.SetVisibleAndClicked(0, 0, true, false);
  EXPECT_EQ(recording[0].CurType, "None") << "visible does not bring a type back";
  EXPECT_FALSE(recording[0].Down);
}

TEST(Recording, StoreCursorsAsArrowDropsTheCursorPicture) {
  Recording recording = FiveFrames();
  // Frame 1 loses its CurPic and becomes "Arrow", while its position (10, 20) stays.
  recording.StoreCursorsAsArrow(std::vector<std::size_t>{1});
  EXPECT_EQ(recording[1].CurType, "Arrow");
  EXPECT_FALSE(recording[1].CurPic.has_value());
  EXPECT_EQ(recording[1].CurX, 10);
}

TEST(RecordingSnapshot, KeepsTheFramesOfItsMomentAndSharesTheirPictures) {
  Recording recording = FiveFrames();
  const RecordingSnapshot snapshot = recording.Snapshot();
  ASSERT_EQ(snapshot.Count(), 5u);
  EXPECT_EQ(snapshot.Frames(), recording.Frames()) << "byte-exact";
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(snapshot[i].Im.SharesBufferWith(recording[i].Im)) << "no picture is copied";
  }
  EXPECT_TRUE(snapshot[1].CurPic.SharesPictureWith(recording[1].CurPic));

  // The recording goes on changing; the snapshot, read on another thread, does not.
  std::vector<std::vector<std::uint8_t>> seen;
  // The reader walks the snapshot while this thread replaces, deletes and resets frames in the
  // recording, and it must still see all five original pictures.
  std::thread reader([&] {
    for (const TScreenshot& frame : snapshot.Frames())
      seen.emplace_back(frame.Im.begin(), frame.Im.end());
  });
  recording.ReplacePicture(0, PictureBytes({42}));
  recording.DeleteFrame(4);
  recording.ResetRecording();
  reader.join();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(snapshot[4].Title, "4");

  // Undo puts the frames of the snapshot back.
  recording.RestoreFrames(snapshot);
  EXPECT_EQ(recording.Frames(), FiveFrames().Frames());
  // A default snapshot holds no frames.
  EXPECT_TRUE(RecordingSnapshot().Empty());
}

TEST(Recording, RestoringPartReplacesExactlyThoseFrames) {
  Recording recording = FiveFrames();
  const Recording source = FiveFrames();
  // Frames 1 and 2 give way to three frames; the others stay where they belong.
  const std::vector<TScreenshot> three = {source[4], source[4], source[0]};
  // A count of 2 from index 1 removes frames 1 and 2 and inserts the three given frames, so five
  // frames grow to six.
  recording.RestoreFrames(1, 2, three);
  EXPECT_EQ(Titles(recording), (std::vector<std::string>{"0", "4", "4", "0", "3", "4"}));
  EXPECT_TRUE(recording[1].Im.SharesBufferWith(source[4].Im));
  // Back again, from a view of the recording itself.
  recording.RestoreFrames(1, 3, std::span(source.Frames()).subspan(1, 2));
  EXPECT_EQ(recording.Frames(), source.Frames());
  // With a count of 0 nothing is removed, and index 5, equal to the count, is allowed and appends.
  recording.RestoreFrames(5, 0, std::span(source.Frames()).subspan(0, 1));  // at the end
  EXPECT_EQ(Titles(recording).back(), "0");
  // The span views frames 2 and 3 of the very vector being changed. They must still be read as "2"
  // and "3" when frames 0 to 2 are replaced, which gives 2, 3, 3, 4, 0.
  recording.RestoreFrames(0, 3, std::span(recording.Frames()).subspan(2, 2));
  EXPECT_EQ(Titles(recording), (std::vector<std::string>{"2", "3", "3", "4", "0"}));

  // A first index past the end (6 of 5) or a range running past it (4 + 2 = 6) throws
  // std::out_of_range.
  for (const auto& [first, count] : {std::pair<std::size_t, std::size_t>{6, 0}, {4, 2}}) {
    EXPECT_THROW(recording.RestoreFrames(first, count, {}), std::out_of_range);
  }
  EXPECT_EQ(recording.Count(), 5u) << "a bad range changes nothing";
}

TEST(FramePictures, EveryPictureIsAPngOfTheFirstFramesSize) {
  // png builds a frame whose picture is a solid PNG of the given size.
  const auto png = [](int width, int height) {
    return Frame(EncodePng(SolidImage(width, height, Opaque(1, 2, 3))));
  };
  const std::vector<TScreenshot> good = {png(20, 10), png(20, 10)};
  EXPECT_NO_THROW(CheckFramePictures(good));
  EXPECT_NO_THROW(CheckFramePictures({}));

  // Each case gives the index of the first bad frame and the exact message. The messages cover a
  // size that differs from frame 0's, given as width x height, bytes that are no PNG, and an empty
  // picture, which also counts as no PNG.
  const struct {
    const char* what;
    std::vector<TScreenshot> frames;
    std::size_t frame;
    std::string reason;
  } cases[] = {
      {"other size",
       {png(20, 10), png(20, 10), png(10, 20)},
       2,
       "the picture is 10 x 20, but the first frame is 20 x 10"},
      {"not a PNG", {png(20, 10), Frame({'t', 'e', 'x', 't'})}, 1, "not a PNG file"},
      {"empty", {Frame({})}, 0, "not a PNG file"},
  };
  for (const auto& c : cases) {
    try {
      CheckFramePictures(c.frames);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FramePictureError& e) {
      EXPECT_EQ(e.Frame(), c.frame) << c.what;
      EXPECT_EQ(std::string(e.what()), c.reason) << c.what;
    }
  }
}

TEST(FramePictures, EarlierFrameWithTheSamePictureIsTheEarliest) {
  const std::vector<TScreenshot> frames = {Frame({1}), Frame({2}), Frame({1}), Frame({1}),
                                           Frame({1, 0})};
  // Frames 2 and 3 both report 0, the earliest match rather than the nearest. {1, 0} starts like
  // {1}, but its length differs, so it has no match.
  const std::optional<std::size_t> expected[] = {std::nullopt, std::nullopt, 0, 0, std::nullopt};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(EarlierFrameWithSamePicture(frames, i), expected[i]) << i;
  }
}

TEST(FramePictures, PictureOwnersAgreeWithTheFrameByFrameSearch) {
  // Shared buffers, equal bytes in separate buffers, equal lengths with other bytes, and empty
  // pictures, in an order where the owner of a shared buffer is an earlier separate copy.
  const TScreenshot one = Frame({1, 2, 3});
  std::vector<TScreenshot> frames = {
      Frame({9, 9, 9}), Frame({}),        one, Frame({1, 2, 3}), one, Frame({}), Frame({4}),
      Frame({9, 9, 9}), Frame({1, 2, 4}), one, Frame({4})};
  // The 40 extra frames cycle through 7 patterns, so most of them have an earlier equal picture
  // within this tail.
  for (int i = 0; i < 40; ++i) frames.push_back(Frame({static_cast<std::uint8_t>(i % 7), 0, 0}));
  const std::vector<std::size_t> owners = PictureOwners(frames);
  ASSERT_EQ(owners.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // For each frame, PictureOwners must give the earliest index with equal bytes, or the frame's
    // own index, just as the frame-by-frame search does. The empty pictures at 1 and 5 count as
    // equal.
    EXPECT_EQ(owners[i], EarlierFrameWithSamePicture(frames, i).value_or(i)) << i;
  }
}

TEST(CursorTypes, VocabularyTablesAndNames) {
  EXPECT_EQ(kCursorTypeListNames.front(), "Arrow");
  EXPECT_EQ(kCursorTypeListNames.back(), "Undef");
  // The standard names must be the first entries of the list, in the same order.
  for (std::size_t i = 0; i < kStandardCursorNames.size(); ++i) {
    EXPECT_EQ(kStandardCursorNames[i], kCursorTypeListNames[i]);
  }
  EXPECT_TRUE(IsCursorTypeName("None"));
  EXPECT_TRUE(IsCursorTypeName("NWSE"));
  // IsCursorTypeName is case-sensitive. CanonicalCursorTypeName ignores case and returns the
  // listed spelling, or nothing for an unknown name.
  EXPECT_FALSE(IsCursorTypeName("link"));
  EXPECT_EQ(CanonicalCursorTypeName("link"), "Link");
  EXPECT_EQ(CanonicalCursorTypeName("NONE"), "None");
  EXPECT_FALSE(CanonicalCursorTypeName("Pointer").has_value());
}

}  // namespace
}  // namespace tesselink
