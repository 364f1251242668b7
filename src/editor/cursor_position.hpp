#pragma once

#include <optional>
#include <string_view>

namespace tesselink {

// The arithmetic between a frame's cursor box, the movable cursor image over the frame view and
// the two position fields. The frame stores the box's top-left corner; the fields show the hot
// spot, its centre, 32 pixels right and down; the image sits at the box's place in the view.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The text a position field shows for a stored coordinate (CurX or CurY).
int HotSpotField(int boxCoordinate);

// Where the cursor image goes along one axis when its field holds `text`, with the frame
// picture's edge at `pictureEdge` in the view; nothing when the text is empty or not an
// integer (the image stays where it is).
std::optional<int> CursorImageEdgeForField(std::string_view text, int pictureEdge);

// While the image is dragged, a pointer move to `pointer` (relative to the image) moves the
// image so that its centre comes under the pointer.
Point DraggedCursorImage(Point imageTopLeft, Point pointer);

// The value of a position field for the image at `imageEdge`, the picture's edge at
// `pictureEdge` (when a drag ends).
int FieldForCursorImage(int imageEdge, int pictureEdge);

// The coordinate a frame stores for the image at `imageEdge` ("Apply settings").
int BoxCoordinateForCursorImage(int imageEdge, int pictureEdge);

}  // namespace tesselink
