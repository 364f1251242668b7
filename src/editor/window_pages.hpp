#pragma once

namespace tesselink {

// The pages of the main window, in their order. A page button's tag is its page's index.
enum class WindowPage { kCapture = 0, kEdit = 1, kGenerate = 2, kOpenSave = 3 };
inline constexpr int kWindowPageCount = 4;

// What choosing a page from the page bar does besides showing the page.
struct PageChoice {
  WindowPage page = WindowPage::kCapture;
  // The frame that the delayed thumbnail strip build will select.
  int stripSelection = 0;
  // Whether to request the delayed strip build: the Edit page was chosen and its frame view
  // shows no frame since the recording was replaced.
  bool requestStrip = false;
};

// The choice for a page button's tag; `shownFrameIndex` is the Edit page's frame index (-1 when
// it shows no frame). A tag that names no page raises std::invalid_argument.
PageChoice ChoosePage(int tag, int shownFrameIndex);

// The keys that the Edit page turns into frame commands.
// Undo and redo are Ctrl+Z and Ctrl+Shift+Z.
enum class ShortcutKey { kOther, kLeft, kRight, kHome, kEnd, kDelete, kUndo, kRedo };
enum class EditorShortcut {
  kNone,
  kPreviousFrame,
  kNextFrame,
  kFirstFrame,
  kLastFrame,
  kDeleteFrame,
  kUndo,
  kRedo
};

// The window sees every key press before the focused control. Only on the Edit page, and only
// while none of its four text fields has the focus, do the arrows, Home, End, Delete, undo and
// redo act on frames (in a field they are the field's own). A key that acts on frames stops
// there: at either end of the recording an arrow would otherwise move the focus into a field.
EditorShortcut EditorShortcutFor(WindowPage shown, bool editorFieldFocused, ShortcutKey key);

// The "-demo" switch counts only as the first argument, spelled exactly so.
bool DemoSwitchGiven(int argc, const char* const* argv);

}  // namespace tesselink
