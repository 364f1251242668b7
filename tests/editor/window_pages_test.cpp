/*
 * Tests the window's page decisions as plain functions, with no window made. They cover which page
 * a tag selects and when showing it asks for the thumbnail strip, and which keys become editor
 * shortcuts. They also cover how the demo switch is recognised among the arguments.
 */
#include "editor/window_pages.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tesselink {
namespace {

TEST(ChoosePageTest, TagNamesThePageAndOnlyAnUnshownEditPageRequestsTheStrip) {
  struct Case {
    int tag;
    int shownFrame;
    WindowPage page;
    bool requestStrip;
  };
  // Only tag 1 with a shown frame of -1 requests the strip; a frame of 0 or more does not, and the
  // strip selection is 0 in every case.
  const Case cases[] = {
      {0, -1, WindowPage::kCapture, false},  {1, -1, WindowPage::kEdit, true},
      {1, 0, WindowPage::kEdit, false},      {1, 7, WindowPage::kEdit, false},
      {2, -1, WindowPage::kGenerate, false}, {3, -1, WindowPage::kOpenSave, false},
  };
  for (const Case& c : cases) {
    const PageChoice choice = ChoosePage(c.tag, c.shownFrame);
    EXPECT_EQ(choice.page, c.page) << "tag " << c.tag;
    EXPECT_EQ(choice.requestStrip, c.requestStrip) << "tag " << c.tag << " frame " << c.shownFrame;
    EXPECT_EQ(choice.stripSelection, 0);
  }
  // Tags outside 0 to 3 throw std::invalid_argument rather than naming a page.
  EXPECT_THROW(ChoosePage(4, -1), std::invalid_argument);
  EXPECT_THROW(ChoosePage(-1, -1), std::invalid_argument);
}

TEST(EditorShortcutTest, OnlyOnTheEditPageWithoutAFocusedField) {
  const ShortcutKey keys[] = {ShortcutKey::kLeft, ShortcutKey::kRight,  ShortcutKey::kHome,
                              ShortcutKey::kEnd,  ShortcutKey::kDelete, ShortcutKey::kUndo,
                              ShortcutKey::kRedo};
  const EditorShortcut actions[] = {EditorShortcut::kPreviousFrame, EditorShortcut::kNextFrame,
                                    EditorShortcut::kFirstFrame,    EditorShortcut::kLastFrame,
                                    EditorShortcut::kDeleteFrame,   EditorShortcut::kUndo,
                                    EditorShortcut::kRedo};
  // keys and actions are parallel arrays of seven; a focused field or any page but Edit turns
  // every key into kNone.
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(EditorShortcutFor(WindowPage::kEdit, false, keys[k]), actions[k]);
    EXPECT_EQ(EditorShortcutFor(WindowPage::kEdit, true, keys[k]), EditorShortcut::kNone);
    for (WindowPage other : {WindowPage::kCapture, WindowPage::kGenerate, WindowPage::kOpenSave}) {
      EXPECT_EQ(EditorShortcutFor(other, false, keys[k]), EditorShortcut::kNone);
    }
  }
  EXPECT_EQ(EditorShortcutFor(WindowPage::kEdit, false, ShortcutKey::kOther),
            EditorShortcut::kNone);
}

TEST(DemoSwitchTest, OnlyTheExactFirstArgument) {
  // The lambda puts the program name first, so each list holds only the arguments after it; only
  // an exact "-demo" in first place counts.
  const auto given = [](std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tesselink");
    return DemoSwitchGiven(static_cast<int>(arguments.size()), arguments.data());
  };
  EXPECT_TRUE(given({"-demo"}));
  EXPECT_TRUE(given({"-demo", "project.tln"}));
  EXPECT_FALSE(given({}));
  EXPECT_FALSE(given({"project.tln", "-demo"}));
  EXPECT_FALSE(given({"--demo"}));
  EXPECT_FALSE(given({"-Demo"}));
  EXPECT_FALSE(given({"-demo "}));
  EXPECT_FALSE(given({"-demonstration"}));
}

}  // namespace
}  // namespace tesselink
