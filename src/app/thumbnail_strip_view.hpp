#pragma once

#include <QWidget>
#include <functional>

#include "editor/thumbnail_strip.hpp"

namespace tesselink {

// The content of the thumbnail strip: one cell of 80 x 60 per frame at 88 x i + 2, each showing
// its frame's thumbnail proportionally and centred, or a placeholder while it is being made.
// Only the cells in view are painted, so a recording of thousands of frames costs no more than
// a short one. The selection and hover frames are child shapes laid over it.
class ThumbnailStripView : public QWidget {
 public:
  ThumbnailStripView(const ThumbnailStrip& strip, QWidget* parent);

  // What the pointer does to the thumbnail of a frame.
  std::function<void(int frame, Qt::KeyboardModifiers modifiers)> Clicked;
  std::function<void(int frame)> Entered;
  std::function<void(int frame)> Left;

  // Sizes the strip for its frames and repaints it (after a build step, a deletion).
  void Refresh();
  // Repaints the cells of frames first .. first + count - 1.
  void RefreshCells(std::size_t first, std::size_t count);
  // The frame whose thumbnail is under the point, or -1.
  int FrameAt(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Hover(int frame);

  const ThumbnailStrip& strip_;
  int hovered_ = -1;
};

}  // namespace tesselink
