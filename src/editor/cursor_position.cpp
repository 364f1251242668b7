/*
 * Converts among three positions: the cursor box corner a frame stores, the cursor image's place
 * in the frame view and the hot-spot value shown in the position fields. It does this by adding or
 * removing kCursorHotSpot and the picture's edge. Each sum is computed in 64 bits and clamped to
 * the int range.
 */
#include "editor/cursor_position.hpp"

#include <algorithm>
#include <limits>

#include "editor/field_values.hpp"
#include "model/screenshot.hpp"

namespace tesselink {
namespace {

// Coordinates come from project files and typed fields; sums past the 32-bit range stop at its
// ends instead of wrapping.
int Saturated(long long value) {
  // For example, INT_MAX plus kCursorHotSpot comes out as INT_MAX instead of wrapping to a
  // negative.
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}  // namespace

int HotSpotField(int boxCoordinate) {
  // A box corner at 100 shows 100 + kCursorHotSpot in its field.
  return Saturated(static_cast<long long>(boxCoordinate) + kCursorHotSpot);
}

std::optional<int> CursorImageEdgeForField(std::string_view text, int pictureEdge) {
  const std::optional<std::int32_t> value = FieldInteger(text);
  if (!value) return std::nullopt;
  // The field holds the hot spot, so the image edge is the field minus the hot-spot offset,
  // shifted by where the picture starts in the view.
  return Saturated(static_cast<long long>(*value) + pictureEdge - kCursorHotSpot);
}

Point DraggedCursorImage(Point imageTopLeft, Point pointer) {
  // The pointer is relative to the image, so moving by pointer minus the hot-spot offset brings
  // the image's hot spot under the pointer.
  return {Saturated(static_cast<long long>(imageTopLeft.x) + pointer.x - kCursorHotSpot),
          Saturated(static_cast<long long>(imageTopLeft.y) + pointer.y - kCursorHotSpot)};
}

int FieldForCursorImage(int imageEdge, int pictureEdge) {
  // Inverts CursorImageEdgeForField: a field f with picture edge p places the image at f + p -
  // kCursorHotSpot, and this gives f back.
  return Saturated(static_cast<long long>(imageEdge) - pictureEdge + kCursorHotSpot);
}

int BoxCoordinateForCursorImage(int imageEdge, int pictureEdge) {
  // Only the picture edge is removed, because the stored corner is the image's top-left inside the
  // picture.
  return Saturated(static_cast<long long>(imageEdge) - pictureEdge);
}

}  // namespace tesselink
