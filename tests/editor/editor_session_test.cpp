/*
 * Tests EditorSession by driving it against a FakeView that writes each view call down as one line
 * of text, over a five-frame Recording whose frame i has its cursor at (10*i, 20). The tests cover
 * browsing, strip selection, batch ranges for a click, moving the cursor image, and checks that
 * each edit becomes one undo step. Undoing a step gives back the recording's bytes and shows the
 * frame that was selected before the edit. Between steps the tests call FakeView::Take, so each
 * expectation sees only the calls made since the last Take.
 */
#include "editor/editor_session.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesselink {
namespace {

// A frame whose picture bytes are its own (`picture`), with an arrow at (x, y).
TScreenshot Frame(std::uint8_t picture, int x = 10, int y = 20, std::string type = "Arrow") {
  // Each field depends on `picture`, so two frames made from different numbers differ in picture
  // bytes, duration and title. For example, Frame(3) lasts 103 and is titled "t3".
  TScreenshot frame;
  frame.Im = PictureBytes({picture, 7, 7});
  frame.CurType = std::move(type);
  frame.CurX = x;
  frame.CurY = y;
  frame.Dur = 100 + picture;
  frame.Title = "t" + std::to_string(picture);
  return frame;
}

// The Edit page as the session sees it: what it was told, one line per call.
class FakeView final : public EditorView {
 public:
  // Calls are appended in the order the session makes them.
  std::vector<std::string> calls;
  // A frame whose picture the view cannot show.
  int undecodable = -1;

  void ShowFrame(int index, Point place) override {
    // The throw comes before the push, so a frame that cannot be shown leaves no line in `calls`.
    if (index == undecodable) throw std::runtime_error("cannot decode frame");
    calls.push_back("frame " + std::to_string(index) + " at " + Text(place));
  }
  void ShowNoFrame() override { calls.push_back("no frame"); }
  // The `fields` flag only picks the prefix, "cursor and fields " or "cursor ", so tests can tell
  // the two kinds of call apart.
  void ShowCursorPlace(Point place, bool fields) override {
    calls.push_back(std::string(fields ? "cursor and fields " : "cursor ") + Text(place));
  }
  void RebuildStrip() override { calls.push_back("rebuild strip"); }
  void RequestStrip() override { calls.push_back("request strip"); }
  void RemoveThumbnail(std::size_t index) override {
    calls.push_back("remove thumbnail " + std::to_string(index));
  }
  void ShowNewPicture(std::size_t index) override {
    calls.push_back("new picture " + std::to_string(index));
  }
  void ShowEmptySession() override { calls.push_back("empty"); }

  // Hands back everything recorded so far and leaves `calls` empty for the next step.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

 private:
  static std::string Text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
};

class EditorSessionTest : public ::testing::Test {
 protected:
  EditorSessionTest() {
    // Frame i gets its cursor at x = 10*i, y = 20, so the frames show at 0,20 / 10,20 / 20,20 /
    // 30,20 / 40,20.
    for (std::uint8_t i = 0; i < 5; ++i) recording.Append(Frame(i, 10 * i, 20));
    session.SetView(&view);
  }

  Recording recording;
  FakeView view;
  // Declared after `recording` and `view`, so it is constructed after both; the constructor body
  // then connects it to the view.
  EditorSession session{recording};
};

TEST_F(EditorSessionTest, BrowsingShowsFramesWithTheirCursorAndStopsAtTheEnds) {
  // A new session has no selection, which reads as -1.
  EXPECT_EQ(session.SelectedFrame(), -1);
  // With nothing selected this shows nothing; no line appears for it in the expected calls.
  session.SelectPrevious();
  session.SelectNext();  // from "none" to frame 0
  session.Select(3);
  session.SelectNext();
  // Frame 4 is the last frame, so this call adds no line to the calls checked below.
  session.SelectNext();  // the last frame: nothing
  EXPECT_EQ(view.Take(),
            (std::vector<std::string>{"frame 0 at 0,20", "frame 3 at 30,20", "frame 4 at 40,20"}));
  EXPECT_EQ(session.CursorPlace(), (Point{40, 20}));

  // A frame without a cursor leaves the image where it was.
  recording.RestoreFrames(1, 1, std::vector<TScreenshot>{Frame(1, 99, 99, "None")});
  // Frame 1 now has the type "None" at 99,99, yet the view is told 40,20, which is frame 4's place
  // that was shown last.
  session.Select(1);
  EXPECT_EQ(view.Take(), std::vector<std::string>{"frame 1 at 40,20"});

  // A frame that is not there, or cannot be shown, leaves the selection as it was.
  EXPECT_THROW(session.Select(5), std::out_of_range);
  EXPECT_THROW(session.Select(-1), std::out_of_range);
  // Frame 2 now throws in ShowFrame, so stepping from frame 1 to frame 2 fails. Both the selection
  // and the cursor place stay at frame 1's values.
  view.undecodable = 2;
  EXPECT_THROW(session.SelectNext(), std::runtime_error);
  EXPECT_EQ(session.SelectedFrame(), 1);
  EXPECT_EQ(session.CursorPlace(), (Point{40, 20}));
}

TEST_F(EditorSessionTest, TheStripSelectsTheNearestFrameThatExists) {
  // An index past the end is clamped to the last frame (4) and becomes the selection; a negative
  // index is clamped to 0.
  EXPECT_EQ(session.TakeStripSelection(9), 4);
  EXPECT_EQ(session.SelectedFrame(), 4);
  EXPECT_EQ(session.TakeStripSelection(-3), 0);
  Recording empty;
  EditorSession nothing(empty);
  // With no frames there is nothing to clamp to, so the result is -1.
  EXPECT_EQ(nothing.TakeStripSelection(0), -1);
}

TEST_F(EditorSessionTest, ShiftClickOnAnotherFrameGivesTheBatchRangeWhileEditingIsAllowed) {
  session.Select(3);
  // The range always runs from the lower index to the higher, whichever side of the selection the
  // click lands on.
  EXPECT_EQ(session.BatchRangeForClick(1, true), (BatchRange{1, 3}));
  EXPECT_EQ(session.BatchRangeForClick(4, true), (BatchRange{3, 4}));
  EXPECT_EQ(session.BatchRangeForClick(3, true), std::nullopt);  // the selected frame: shown
  // With the second argument false, a click on another frame gives no range.
  EXPECT_EQ(session.BatchRangeForClick(1, false), std::nullopt);
  session.SetEditingEnabled(false);
  // The same shift click yields nothing once editing is turned off.
  EXPECT_EQ(session.BatchRangeForClick(1, true), std::nullopt);
}

TEST_F(EditorSessionTest, TheCursorImageFollowsTheFieldsAndADragIsAStepOfItsOwn) {
  session.Select(2);
  view.Take();
  session.TypeCursorField(Axis::kX, "100");  // the hot spot: the box starts 32 pixels before
  session.TypeCursorField(Axis::kY, "1x");   // not an integer: ignored
  session.TypeCursorField(Axis::kY, "50");
  // The first typed value moves only x (100 - 32 = 68), and y stays at frame 2's 20. "1x" adds no
  // line. Then "50" gives y = 50 - 32 = 18.
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"cursor 68,20", "cursor 68,18"}));
  EXPECT_EQ(recording[2].CurX, 20) << "the frame itself does not change";

  // Moving the image to the place it already has returns false and adds no undo step.
  EXPECT_FALSE(session.MoveCursorImage({68, 18}));  // where it is: no step
  EXPECT_TRUE(session.MoveCursorImage({5, 6}));
  EXPECT_EQ(session.History().StepToUndo().text, "Move cursor");
  // Frame 4 is selected before the undo, so the undo must bring frame 2 back into view.
  session.Select(4);
  view.Take();
  // Undone on another frame: that frame is shown again, with the image where it was.
  session.Undo();
  // The frame is shown at its stored cursor (20,20), and then the image is put back at 68,18,
  // where it was before the move.
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"frame 2 at 20,20", "cursor and fields 68,18"}));
  session.Redo();
  // Frame 2 is already shown, so the redo only moves the image back to 5,6.
  EXPECT_EQ(view.Take(), std::vector<std::string>{"cursor and fields 5,6"});
  EXPECT_EQ(session.CursorPlace(), (Point{5, 6}));
  // Neither the move, nor its undo, nor its redo wrote to the frame.
  EXPECT_EQ(recording[2].CurX, 20);

  // "Apply settings" stores the image's place.
  PanelFields fields;
  fields.visible = true;
  fields.duration = "250";
  EXPECT_TRUE(session.ApplySettings(fields));
  EXPECT_EQ(recording[2].CurX, 5);
  EXPECT_EQ(recording[2].CurY, 6);
  EXPECT_EQ(recording[2].Dur, 250);
}

// Each edit is one step: undo gives the recording back byte for byte and shows the frame that
// was selected before, redo the recording as the edit left it; the view follows.
TEST_F(EditorSessionTest, EveryEditIsAStepThatIsUndoneAndRedone) {
  // One row per kind of edit, run through the same edit, undo, redo and undo sequence in the loop
  // below.
  struct Case {
    const char* text;
    std::function<bool()> edit;
    std::vector<std::string> shown;  // what the view was told by the edit
    // The selection expected both after the edit and after its redo.
    int selectedAfter;
    // Runs after the recording is reset and before frame 2 is selected. It is empty for most
    // cases.
    std::function<void()> prepare = {};
  };
  // Only the title is set, so the Apply settings case changes the frame without telling the view
  // anything.
  PanelFields hidden;
  hidden.title = "renamed";
  const std::vector<Case> cases = {
      {"Apply settings", [&] { return session.ApplySettings(hidden); }, {}, 2},
      {"Delete frame",
       [&] { return session.DeleteFrame(); },
       {"remove thumbnail 2", "frame 2 at 30,20"},
       2},
      {"Duplicate frame", [&] { return session.DuplicateFrame(); }, {"request strip"}, 3},
      {"Delete every duplicate frame",
       [&] { return session.DeleteEveryDuplicateFrame({}, ""); },
       {"rebuild strip", "frame 0 at 0,20"},
       0,
       [&] { recording.RestoreFrames(3, 1, std::vector<TScreenshot>{recording[2]}); }},
      {"Edit picture",
       [&] {
         return session.ReplacePicture(2, PictureBytes({9, 9}));
       },
       {"new picture 2"},
       2},
      {"Set frame durations",
       [&] {
         return session.EditFrames("Set frame durations", [](Recording& r) {
           r.SetDurations(1, 3, 40);
           return true;
         });
       },
       {},
       2},
  };
  // The five fixture frames, used to reset the recording before each case.
  const std::vector<TScreenshot> original = recording.Frames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Replaces every frame, so each case starts from the same recording whatever the previous case
    // left.
    recording.RestoreFrames(0, recording.Count(), original);
    // The duplicate-frames case overwrites frame 3 with a copy of frame 2, so that edit has
    // something to delete.
    if (c.prepare) c.prepare();
    session.Select(2);
    const std::vector<TScreenshot> before = recording.Frames();
    view.Take();
    ASSERT_TRUE(c.edit());
    EXPECT_EQ(view.Take(), c.shown);
    EXPECT_EQ(session.SelectedFrame(), c.selectedAfter);
    ASSERT_TRUE(session.History().CanUndo());
    EXPECT_EQ(session.History().StepToUndo().text, c.text);
    const std::vector<TScreenshot> after = recording.Frames();

    // Clearing the flag first shows that the undo itself marks the recording modified.
    recording.SetModified(false);
    session.Undo();
    EXPECT_EQ(recording.Frames(), before);
    EXPECT_TRUE(recording.Modified());
    // Every undo rebuilds the whole strip and shows frame 2, the frame selected before the edit,
    // at its own cursor place 20,20.
    EXPECT_EQ(view.Take(), (std::vector<std::string>{"rebuild strip", "frame 2 at 20,20"}));
    session.Redo();
    EXPECT_EQ(recording.Frames(), after);
    EXPECT_EQ(session.SelectedFrame(), c.selectedAfter);
    // A second undo after the redo must again give the recording from before the edit.
    session.Undo();
    EXPECT_EQ(recording.Frames(), before);
  }
}

TEST_F(EditorSessionTest, DeletingTheLastFramesSelectsTheNewLastOneThenNone) {
  // Deleting the last frame moves the selection to the new last frame, index 3.
  session.Select(4);
  EXPECT_TRUE(session.DeleteFrame());
  EXPECT_EQ(session.SelectedFrame(), 3);
  // Four more deletions empty the recording; the final one tells the view there is no frame.
  for (int i = 0; i < 4; ++i) session.DeleteFrame();
  EXPECT_TRUE(recording.Empty());
  EXPECT_EQ(session.SelectedFrame(), -1);
  EXPECT_EQ(view.calls.back(), "no frame");
  view.Take();
  // Only the last deletion is undone, which brings back frame 0 alone and shows it at 0,20.
  session.Undo();
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"rebuild strip", "frame 0 at 0,20"}));
  EXPECT_EQ(recording.Count(), 1u);
}

TEST_F(EditorSessionTest, ANewEditForgetsTheStepsUndoneEvenWhenItChangesNothing) {
  session.Select(1);
  // Two steps: the first deletes frame 1, the second deletes the frame that moved into its place.
  session.DeleteFrame();
  session.DeleteFrame();
  session.Undo();
  ASSERT_TRUE(session.History().CanRedo());
  // The edit returns false and adds no step, yet the undone second deletion can no longer be
  // redone.
  EXPECT_FALSE(session.EditFrames("nothing", [](Recording&) { return false; }));
  EXPECT_FALSE(session.History().CanRedo());
  // Only the first deletion's step is left.
  EXPECT_EQ(session.History().Size(), 1u);
}

TEST_F(EditorSessionTest, NothingIsEditedWhileEditingIsDisabled) {
  session.Select(1);
  const std::vector<TScreenshot> before = recording.Frames();
  // Every edit below must return false without touching the recording or the history.
  session.SetEditingEnabled(false);
  EXPECT_FALSE(session.CanEditShownFrame());
  // Default-constructed panel fields: the call is refused before they are read.
  EXPECT_FALSE(session.ApplySettings({}));
  EXPECT_FALSE(session.DeleteFrame());
  EXPECT_FALSE(session.DuplicateFrame());
  EXPECT_FALSE(session.DeleteEveryDuplicateFrame({}, ""));
  EXPECT_FALSE(session.ReplacePicture(1, PictureBytes({1})));
  EXPECT_FALSE(session.EditFrames("x", [](Recording& r) {
    r.SetDurations(0, 0, 1);
    return true;
  }));
  EXPECT_EQ(recording.Frames(), before);
  EXPECT_EQ(session.History().Size(), 0u);
  session.SetEditingEnabled(true);
  // CanEditShownFrame follows the flag both ways.
  EXPECT_TRUE(session.CanEditShownFrame());
}

TEST_F(EditorSessionTest, DeleteEveryDuplicateStoppedPartWayKeepsItsStepAndShowsWhatIsLeft) {
  // Frames 5, 6 and 7 are copies of frame 4, so three duplicates can be deleted.
  for (int i = 0; i < 3; ++i) recording.Append(recording[4]);  // frames 5 to 7 repeat frame 4
  session.Select(6);
  view.Take();
  std::vector<std::string> titles;
  int deletions = 0;
  const auto setTitle = [&](const std::string& title) {
    titles.push_back(title);
    // The window title is never counted. The second deletion title throws, so frame 7 is deleted
    // and frame 6 is not.
    if (title != "window" && ++deletions == 2) throw std::runtime_error("stopped");
  };
  EXPECT_THROW(session.DeleteEveryDuplicateFrame(setTitle, "window"), std::runtime_error);
  // Duplicates are named by index, from the last backwards. The window's title comes back even
  // though the loop threw.
  EXPECT_EQ(titles, (std::vector<std::string>{"Deleting duplicate frame #7",
                                              "Deleting duplicate frame #6", "window"}));
  EXPECT_EQ(recording.Count(), 7u) << "frame 7 went before the loop stopped";
  // The partial result is shown: the strip is rebuilt and frame 0 is shown.
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"rebuild strip", "frame 0 at 0,20"}));
  // The one deletion that happened stays as an undo step, and undoing it brings back all eight
  // frames.
  EXPECT_EQ(session.History().Size(), 1u);
  session.Undo();
  EXPECT_EQ(recording.Count(), 8u);
}

TEST_F(EditorSessionTest, ClearingForgetsTheSelectionAndTheHistory) {
  session.Select(1);
  session.DeleteFrame();
  view.Take();
  // Clearing tells the view it is empty, drops the selection and forgets the undo history.
  session.Clear();
  EXPECT_EQ(view.Take(), std::vector<std::string>{"empty"});
  EXPECT_EQ(session.SelectedFrame(), -1);
  EXPECT_FALSE(session.History().CanUndo());
  session.Undo();  // nothing to undo
  // The recording itself is not touched: the deletion made before Clear is still in effect.
  EXPECT_EQ(recording.Count(), 4u);
}

}  // namespace
}  // namespace tesselink
