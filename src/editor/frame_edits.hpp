#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/cursor_position.hpp"
#include "model/recording.hpp"

namespace tesselink {

// What the Edit page's left panel holds when "Apply settings" is pressed; the cursor image's
// place is kept by the editor session.
struct PanelFields {
  bool visible = false;
  // The name selected in the cursor type list; empty when none is selected.
  std::string selectedType;
  bool clicked = false;
  // The texts of the duration and title fields.
  std::string duration;
  std::string title;
};

// The frame settings that "Apply settings" stores into `frame`: the cursor box at `cursorBox`,
// where the image is (also for a hidden cursor), the selected type when "visible" is checked and
// "None" otherwise, the click, the duration when its field holds an integer, and the title. With
// "visible" checked and no type selected, a frame keeps its own type, and a frame without a
// cursor gets the arrow.
FrameSettings SettingsFromPanel(Point cursorBox, const PanelFields& panel,
                                const TScreenshot& frame);

// Whether `index` (the Edit page's selected frame, -1 for none) names a frame of `recording`.
bool NamesFrame(const Recording& recording, int index);

// "Delete frame" on the selected frame: the recording is marked modified (even when no frame
// is selected) and the frame goes. Returns the frame to select afterwards: the same index, or
// the new last frame when it was the last one; -1 when none remains.
int DeleteSelectedFrame(Recording& recording, int selected);

// "Duplicate frame": the selected frame gets an equal copy right after it. The frame on view
// is then at selected + 1; the strip is rebuilt to select `selected`. False, with nothing
// changed, when no frame is selected.
bool DuplicateSelectedFrame(Recording& recording, int selected);

// "Delete every duplicate frame": removes each frame that repeats the frame before it (same
// picture bytes, cursor type, click and cursor position). The window title reads "Deleting
// duplicate frame #" and the frame's index while that frame goes, and gets its old text back
// at the end, also when the loop stops on an error. Returns how many frames went.
std::size_t DeleteEveryDuplicateFrame(Recording& recording,
                                      const std::function<void(const std::string&)>& setTitle,
                                      const std::string& title);

// The range of the batch tiles editor: from the smaller to the larger of the selected frame
// and the Shift-clicked one. Nothing when they are the same frame, or no frame is selected:
// the click then just shows the frame.
struct BatchRange {
  std::size_t first = 0;
  std::size_t last = 0;
  bool operator==(const BatchRange&) const = default;
};
std::optional<BatchRange> BatchRangeFor(int selected, int clicked);
// "Batch tiles editor (2 to 7)".
std::string BatchHeading(const BatchRange& range);

// The four "Apply" buttons of the batch tiles editor, each on every frame of the range. A field
// that is empty or holds no integer changes nothing; so does the type button without a type.
// Each returns whether it changed anything. None marks the recording modified.
bool ApplyBatchPosition(Recording& recording, const BatchRange& range, std::string_view hotSpotX,
                        std::string_view hotSpotY);
bool ApplyBatchType(Recording& recording, const BatchRange& range, std::string_view type);
bool ApplyBatchVisibleAndClicked(Recording& recording, const BatchRange& range, bool visible,
                                 bool clicked);
bool ApplyBatchDuration(Recording& recording, const BatchRange& range, std::string_view duration);

}  // namespace tesselink
