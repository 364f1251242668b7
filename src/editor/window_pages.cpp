/*
 * Turns page-bar choices and key presses into what the main window should do, and reads the demo
 * switch. The functions keep no state; the caller passes in the page shown and the focus.
 */
#include "editor/window_pages.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace tesselink {

PageChoice ChoosePage(int tag, int shownFrameIndex) {
  // For example, tag 4 throws, since only 0 to 3 name pages.
  if (tag < 0 || tag >= kWindowPageCount) {
    throw std::invalid_argument("No page has the index " + std::to_string(tag));
  }
  PageChoice choice;
  choice.page = static_cast<WindowPage>(tag);
  choice.stripSelection = 0;
  // For example, tag 1 with index -1 requests the strip. Tag 1 with index 5, or tag 0 with -1,
  // does not.
  choice.requestStrip = choice.page == WindowPage::kEdit && shownFrameIndex == -1;
  return choice;
}

EditorShortcut EditorShortcutFor(WindowPage shown, bool editorFieldFocused, ShortcutKey key) {
  // While a field has the focus, every key stays with the field.
  if (shown != WindowPage::kEdit || editorFieldFocused) return EditorShortcut::kNone;
  switch (key) {
    case ShortcutKey::kLeft:
      return EditorShortcut::kPreviousFrame;
    case ShortcutKey::kRight:
      return EditorShortcut::kNextFrame;
    case ShortcutKey::kHome:
      return EditorShortcut::kFirstFrame;
    case ShortcutKey::kEnd:
      return EditorShortcut::kLastFrame;
    case ShortcutKey::kDelete:
      return EditorShortcut::kDeleteFrame;
    case ShortcutKey::kUndo:
      return EditorShortcut::kUndo;
    case ShortcutKey::kRedo:
      return EditorShortcut::kRedo;
    case ShortcutKey::kOther:
      break;
  }
  return EditorShortcut::kNone;
}

bool DemoSwitchGiven(int argc, const char* const* argv) {
  // "-demo" counts only in argv[1]. In argv[2] it is ignored here, and a null argv[1] gives false.
  return argc > 1 && argv[1] != nullptr && std::string_view(argv[1]) == "-demo";
}

}  // namespace tesselink
