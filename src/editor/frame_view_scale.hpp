#pragma once

#include "editor/cursor_position.hpp"

namespace tesselink {

// How the Edit page's frame view shows a frame: by default scaled down so that the whole frame
// fits the view (a frame that fits already is shown as it is, never enlarged); with "1:1" at its
// own size, the view scrolling. The cursor image keeps its 64 x 64 size either way and stands
// where its box lies on the scaled picture.
class FrameViewScale {
 public:
  FrameViewScale() = default;
  // A `pictureWidth` x `pictureHeight` frame in a view of `viewWidth` x `viewHeight`.
  FrameViewScale(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight,
                 bool actualSize);

  // View pixels per picture pixel, at most 1.
  double Factor() const { return factor_; }
  // The picture's size in the view.
  int ShownWidth() const;
  int ShownHeight() const;
  // A point of the picture in the view, and back (rounded to the nearest pixel), so that a
  // cursor box dragged in the view is stored in picture pixels.
  Point ToView(Point picture) const;
  Point ToPicture(Point view) const;

 private:
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  double factor_ = 1.0;
};

}  // namespace tesselink
