/*
 * Integer geometry for the thumbnail strip and the main window. It gives cell and frame rectangles
 * from an index, the reverse hit test from a point, thumbnail sizes kept within the 80 x 60 cell,
 * and the strip's scroll range and positions. It also fits the window's rectangle to a recording's
 * picture. FitFillsScreen calls FitWindow, so the two always agree on the size.
 */
#include "editor/strip_geometry.hpp"

#include <algorithm>

namespace tesselink {
namespace {

// Space kept below the window for the desktop's task bar.
constexpr int kTaskBarAllowance = 80;

// Cells start every 88 pixels, inset by the 2-pixel margin: index 3 starts at 266.
int CellLeft(std::size_t index) {
  return kThumbnailPitch * static_cast<int>(index) + kThumbnailMargin;
}

}  // namespace

Rect ThumbnailCell(std::size_t index) {
  const int left = CellLeft(index);
  return {left, kThumbnailMargin, left + kThumbnailWidth, kThumbnailMargin + kThumbnailHeight};
}

int ThumbnailAt(int x, int y, std::size_t count) {
  if (x < 0 || y < kThumbnailMargin || y >= kThumbnailMargin + kThumbnailHeight) return -1;
  // Dividing by the pitch gives the column. x = 90 gives 1 and lies in cell 1 (90 to 170). x = 87
  // gives 0 but lies past cell 0's right edge at 82, so the result is -1.
  const int index = x / kThumbnailPitch;
  if (static_cast<std::size_t>(index) >= count) return -1;
  const Rect cell = ThumbnailCell(static_cast<std::size_t>(index));
  return x >= cell.left && x < cell.right ? index : -1;
}

ThumbnailSize ThumbnailSizeFor(int pictureWidth, int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return {kThumbnailWidth, kThumbnailHeight};
  // Widened so that the products below cannot overflow int for large pictures.
  const long long w = pictureWidth;
  const long long h = pictureHeight;
  ThumbnailSize size{kThumbnailWidth, kThumbnailHeight};
  // Compares h/w with 60/80 without dividing. 1920 x 1080 has 1080 < 1440, so it is 80 wide and
  // 1080 * 80 / 1920 = 45 high. 1024 x 1024 takes the other branch and comes out 60 x 60.
  if (h < w * kThumbnailHeight / kThumbnailWidth) {
    size.height = static_cast<int>(h * kThumbnailWidth / w);
  } else {
    size.width = static_cast<int>(w * kThumbnailHeight / h);
  }
  // Integer rounding can make a picture just wider than 4:3 come out 81 wide; keep the cell.
  size.width = std::clamp(size.width, 1, kThumbnailWidth);
  size.height = std::clamp(size.height, 1, kThumbnailHeight);
  return size;
}

Rect SelectionFrame(std::size_t index) {
  // Starts at the pitch without the margin, so the frame encloses the cell with a margin on each
  // side: index 1 gives 88 to 172 across and 0 to 64 down.
  const int left = kThumbnailPitch * static_cast<int>(index);
  return {left, 0, left + kThumbnailWidth + 2 * kThumbnailMargin,
          kThumbnailHeight + 2 * kThumbnailMargin};
}

Rect HoverFrame(const Rect& cell) {
  return {cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1};
}

int StripRange(std::size_t count) {
  // For 3 thumbnails: 264 + 4 = 268.
  return kThumbnailPitch * static_cast<int>(count) + 2 * kThumbnailMargin;
}

int StripPage(int stripWidth) {
  return stripWidth - 16;
}

int ScrollToShow(std::size_t index, int position, int page) {
  // Frame 5 spans 440 to 524. From position 0 with a page of 300 it lies right of the view, so the
  // result is 524 - 300 + 8 = 232.
  const Rect frame = SelectionFrame(index);
  if (position > frame.left) return frame.left - 8;
  if (frame.right > position + page) return frame.right - page + 8;
  return position;
}

bool FitFillsScreen(const WindowFitInput& in) {
  const Rect fit = FitWindow(in);
  // Reaching either limit counts: the width is checked against the whole screen, the height
  // against the screen less the task bar allowance.
  return fit.Width() >= in.screenWidth || fit.Height() >= in.screenHeight - kTaskBarAllowance;
}

Rect FitWindow(const WindowFitInput& in) {
  const bool picture = in.pictureWidth > 0 && in.pictureHeight > 0;
  const int neededWidth =
      picture ? in.pictureWidth + in.panelWidth + in.previousWidth + in.nextWidth + 86 : 0;
  const int neededHeight = picture ? in.pictureHeight + in.heightAroundView + 16 : 0;
  // The needed size is raised to the minimum, the window manager's frame is added, and the result
  // is capped by the screen. A 0 x 0 picture gives the minimum size plus the frame.
  const int width =
      std::min(in.screenWidth, std::max(in.minimumWidth, neededWidth) + in.frameWidth);
  const int height = std::min(in.screenHeight - kTaskBarAllowance,
                              std::max(in.minimumHeight, neededHeight) + in.frameHeight);
  const int left = (in.screenWidth - width) / 2;
  // The window is centred in the screen above the task bar allowance: a 600-high window on a
  // 1080-high screen gets a top of (1080 - 600 - 80) / 2 = 200.
  const int top = (in.screenHeight - height - kTaskBarAllowance) / 2;
  return {left, top, left + width, top + height};
}

}  // namespace tesselink
