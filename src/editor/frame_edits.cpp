/*
 * Helpers behind the Edit page's commands, each acting on the Recording passed in. They turn the
 * panel's fields into a frame's settings, delete or duplicate the selected frame and say which
 * frame to select next, and delete duplicate frames while naming each one in the window title.
 * They also apply the batch tiles editor's changes to a range of frames. Field texts go through
 * FieldInteger, and a batch apply whose text does not parse returns false and changes nothing.
 */
#include "editor/frame_edits.hpp"

#include <algorithm>
#include <cstdint>

#include "editor/field_values.hpp"
#include "model/cursor_types.hpp"
#include "model/screenshot.hpp"

namespace tesselink {

FrameSettings SettingsFromPanel(Point cursorBox, const PanelFields& panel,
                                const TScreenshot& frame) {
  FrameSettings settings;
  settings.CurX = cursorBox.x;
  settings.CurY = cursorBox.y;
  // A hidden cursor gets none; else the panel's chosen type; else the frame's own type, but an
  // arrow when it had none, so showing the cursor of a cursorless frame gives it an arrow.
  if (!panel.visible) {
    settings.CurType = std::string(kCursorNone);
  } else if (!panel.selectedType.empty()) {
    settings.CurType = panel.selectedType;
  } else {
    settings.CurType = frame.CurType == kCursorNone ? std::string(kCursorArrow) : frame.CurType;
  }
  settings.Down = panel.clicked;
  // Text that is not an integer leaves the duration empty.
  settings.Dur = FieldInteger(panel.duration);
  settings.Title = panel.title;
  return settings;
}

bool NamesFrame(const Recording& recording, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < recording.Count();
}

// The recording is marked modified even when `selected` names no frame. Deleting frame 4 of 5
// returns 3; deleting the only frame returns -1.
int DeleteSelectedFrame(Recording& recording, int selected) {
  recording.SetModified(true);
  if (NamesFrame(recording, selected)) recording.DeleteFrame(static_cast<std::size_t>(selected));
  const int last = static_cast<int>(recording.Count()) - 1;
  return selected > last ? last : selected;
}

bool DuplicateSelectedFrame(Recording& recording, int selected) {
  if (!NamesFrame(recording, selected)) return false;
  recording.DuplicateFrame(static_cast<std::size_t>(selected));
  return true;
}

std::size_t DeleteEveryDuplicateFrame(Recording& recording,
                                      const std::function<void(const std::string&)>& setTitle,
                                      const std::string& title) {
  // The destructor restores the title whether the deletion ends or throws; an exception from
  // setTitle there is swallowed so that it cannot escape a destructor during unwinding.
  struct TitleRestorer {
    const std::function<void(const std::string&)>& set;
    const std::string& title;
    ~TitleRestorer() {
      try {
        if (set) set(title);
      } catch (...) {
        // The title stays as it is; what stopped the loop matters more.
      }
    }
  } restorer{setTitle, title};
  return recording.DeleteDuplicateFrames([&](std::size_t index) {
    if (setTitle) setTitle("Deleting duplicate frame #" + std::to_string(index));
  });
}

// No range when either index is negative or when the click is on the selected frame; the order is
// normalized, so selected 7 and clicked 3 give 3 to 7.
std::optional<BatchRange> BatchRangeFor(int selected, int clicked) {
  if (selected < 0 || clicked < 0 || selected == clicked) return std::nullopt;
  const auto a = static_cast<std::size_t>(selected);
  const auto b = static_cast<std::size_t>(clicked);
  return BatchRange{std::min(a, b), std::max(a, b)};
}

std::string BatchHeading(const BatchRange& range) {
  return "Batch tiles editor (" + std::to_string(range.first) + " to " +
         std::to_string(range.last) + ")";
}

bool ApplyBatchPosition(Recording& recording, const BatchRange& range, std::string_view hotSpotX,
                        std::string_view hotSpotY) {
  const std::optional<std::int32_t> x = FieldInteger(hotSpotX);
  const std::optional<std::int32_t> y = FieldInteger(hotSpotY);
  if (!x || !y) return false;
  // The fields give the hot spot; a value near the 32-bit floor keeps the floor.
  const auto box = [](std::int32_t hotSpot) {
    // The box is the hot spot minus kCursorHotSpot; the check keeps that subtraction from
    // overflowing below INT32_MIN.
    return hotSpot < INT32_MIN + kCursorHotSpot ? INT32_MIN : hotSpot - kCursorHotSpot;
  };
  recording.SetCursorPositions(range.first, range.last, box(*x), box(*y));
  return true;
}

bool ApplyBatchType(Recording& recording, const BatchRange& range, std::string_view type) {
  if (type.empty()) return false;
  recording.SetCursorTypes(range.first, range.last, type);
  return true;
}

bool ApplyBatchVisibleAndClicked(Recording& recording, const BatchRange& range, bool visible,
                                 bool clicked) {
  // No text to parse here, so this apply always reports a change.
  recording.SetVisibleAndClicked(range.first, range.last, visible, clicked);
  return true;
}

bool ApplyBatchDuration(Recording& recording, const BatchRange& range, std::string_view duration) {
  const std::optional<std::int32_t> milliseconds = FieldInteger(duration);
  if (!milliseconds) return false;
  recording.SetDurations(range.first, range.last, *milliseconds);
  return true;
}

}  // namespace tesselink
