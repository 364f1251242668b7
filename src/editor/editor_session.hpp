#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/cursor_position.hpp"
#include "editor/edit_history.hpp"
#include "editor/frame_edits.hpp"
#include "model/picture_bytes.hpp"
#include "model/recording.hpp"

namespace tesselink {

// What the Edit page shows of a session. The session calls it whenever what is shown must
// change; every call runs on the window's thread, from a session method the page called.
class EditorView {
 public:
  virtual ~EditorView() = default;
  // Frame `index` in the view with its cursor image at `cursorPlace` (the cursor box's top-left
  // corner in picture pixels), and its settings in the left panel. A picture that cannot be
  // decoded raises an error before anything shown changes.
  virtual void ShowFrame(int index, Point cursorPlace) = 0;
  // No frame: the left panel hidden, the frame view empty.
  virtual void ShowNoFrame() = 0;
  // The cursor image at `place`. With `fields`, the position fields show it too; without, they
  // keep what the user is typing.
  virtual void ShowCursorPlace(Point place, bool fields) = 0;
  // The thumbnail strip follows the recording as it is now, at once.
  virtual void RebuildStrip() = 0;
  // The strip is rebuilt a moment later, selecting the session's StripSelection().
  virtual void RequestStrip() = 0;
  // Frame `index` went: its thumbnail goes and the later ones move one place down.
  virtual void RemoveThumbnail(std::size_t index) = 0;
  // Frame `index` got a new picture: the view and the thumbnail show it.
  virtual void ShowNewPicture(std::size_t index) = 0;
  // The recording was replaced: no frame, no strip, no history.
  virtual void ShowEmptySession() = 0;
};

// One axis of the cursor position fields.
enum class Axis { kX, kY };

// The Edit page's state and logic: which frame is shown, which one the delayed strip build will
// select, whether editing is allowed (not while a generation runs), where the cursor image of
// the shown frame stands, and the history of the edits. The page forwards what the user does and
// shows what the session tells its view. Each edit of the recording is one step of the history
// when it changed something; Undo() and Redo() move through the steps.
class EditorSession {
 public:
  explicit EditorSession(Recording& recording);

  // The view to tell; none (nullptr) tells nothing.
  void SetView(EditorView* view) { view_ = view; }

  const Recording& Frames() const { return recording_; }
  // The frame on view, or -1 when none has been shown since the recording was replaced.
  int SelectedFrame() const { return selected_; }
  // The frame the delayed strip build selects.
  int StripSelection() const { return stripSelection_; }
  void SetStripSelection(int frame) { stripSelection_ = frame; }
  bool EditingEnabled() const { return editingEnabled_; }
  void SetEditingEnabled(bool enabled) { editingEnabled_ = enabled; }
  // The cursor image's place: the cursor box's top-left corner in picture pixels.
  Point CursorPlace() const { return cursorPlace_; }
  const EditHistory& History() const { return history_; }

  // --- Browsing
  // Shows frame `index`. Raises std::out_of_range for an index that names no frame, and the
  // decoding error of a picture that cannot be shown; the selection then stays as it was.
  void Select(int index);
  // The frame before or after the selected one; nothing at either end.
  void SelectPrevious();
  void SelectNext();
  // The strip is being built to show frame `selection`: the nearest frame that exists becomes
  // the selected one, to be shown with Select(); returns it (-1 with an empty recording).
  int TakeStripSelection(int selection);
  // The range of the batch tiles editor for a click on thumbnail `clicked`, Shift held or not:
  // nothing when the click just shows a frame.
  std::optional<BatchRange> BatchRangeForClick(int clicked, bool shift) const;
  // The recording was replaced or emptied: no frame selected, no history.
  void Clear();

  // --- The cursor image of the shown frame; the frame itself does not change.
  // A position field's text changed: an integer moves the image, another text is ignored.
  void TypeCursorField(Axis axis, std::string_view text);
  // A drag of the image ended at `place`: the fields show it, and a step of the history keeps
  // the move when the image moved (the steps undone before are forgotten in any case).
  bool MoveCursorImage(Point place);

  // --- Edits. Each returns whether it added a step to the history, and forgets the steps undone
  // before it, as a new edit does in any editor. None acts while editing is disabled. A failure
  // part way keeps the step of what was done and passes on.
  // "Apply settings": the panel's settings and the cursor image's place into the shown frame.
  bool ApplySettings(const PanelFields& fields);
  // "Delete frame": the shown frame goes; the one after it (or the new last one) is shown.
  bool DeleteFrame();
  // "Duplicate frame": the shown frame gets a copy after it; the strip is rebuilt a moment later.
  bool DuplicateFrame();
  // "Delete every duplicate frame": the window title (through `setTitle`) names each frame
  // while it goes and gets `title` back; then frame 0 is shown.
  bool DeleteEveryDuplicateFrame(const std::function<void(const std::string&)>& setTitle,
                                 const std::string& title);
  // Whether the shown frame may be edited ("Apply settings", "Edit picture with...").
  bool CanEditShownFrame() const { return editingEnabled_ && NamesFrame(recording_, selected_); }
  // "Edit picture with...": frame `frame` gets the picture the other program saved.
  bool ReplacePicture(std::size_t frame, PictureBytes picture);
  // An "Apply" of the batch tiles editor: `edit` changes the frames of its range and says
  // whether it changed anything.
  bool EditFrames(const std::string& what, const std::function<bool(Recording&)>& edit);

  // --- History
  // Takes back the last step in effect, or does again the last one taken back; the frame that
  // was selected at that moment is shown. Nothing happens when there is no such step. (The page
  // offers neither while editing is disabled.)
  void Undo();
  void Redo();

 private:
  // Forgets the steps undone; false while editing is disabled.
  bool BeginEdit();
  // Runs an edit of the recording, which returns the frame to select afterwards, and keeps what
  // it changed as a step named `text`, also when it fails part way.
  bool Record(const std::string& text, const std::function<int()>& edit);
  void ShowAfterStep(int selection);
  void PlaceCursor(int frame, Point place);

  Recording& recording_;
  EditorView* view_ = nullptr;
  int selected_ = -1;
  int stripSelection_ = 0;
  bool editingEnabled_ = true;
  Point cursorPlace_;
  EditHistory history_;
};

}  // namespace tesselink
