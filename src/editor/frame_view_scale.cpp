/*
 * Computes one scale factor for showing a frame in the Edit page's view and converts sizes and
 * points with it. The factor stays 1 for "1:1" or for any size that is not positive; otherwise it
 * shrinks the picture to fit.
 */
#include "editor/frame_view_scale.hpp"

#include <algorithm>
#include <cmath>

namespace tesselink {
namespace {

int Rounded(double value) {
  return static_cast<int>(std::lround(value));
}

}  // namespace

FrameViewScale::FrameViewScale(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight,
                               bool actualSize)
    : pictureWidth_(pictureWidth), pictureHeight_(pictureHeight) {
  if (actualSize || pictureWidth <= 0 || pictureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) {
    return;
  }
  // Example: a 1920 x 1080 frame in a 960 x 720 view gives min(1, 0.5, 0.667) = 0.5, and a 640 x
  // 480 frame in the same view gives 1.
  factor_ = std::min({1.0, static_cast<double>(viewWidth) / pictureWidth,
                      static_cast<double>(viewHeight) / pictureHeight});
}

int FrameViewScale::ShownWidth() const {
  return std::max(1, Rounded(pictureWidth_ * factor_));
}
int FrameViewScale::ShownHeight() const {
  return std::max(1, Rounded(pictureHeight_ * factor_));
}

Point FrameViewScale::ToView(Point picture) const {
  return {Rounded(picture.x * factor_), Rounded(picture.y * factor_)};
}

Point FrameViewScale::ToPicture(Point view) const {
  return {Rounded(view.x / factor_), Rounded(view.y / factor_)};
}

}  // namespace tesselink
