/*
 * Paints the thumbnail strip from a ThumbnailStrip it reads but does not own, and turns pointer
 * moves and releases into the Entered, Left and Clicked callbacks. Refresh resizes the widget to
 * the strip's frame count, and RefreshCells repaints only a range of cells. paintEvent works out
 * from the cell pitch which frames the dirty rectangle spans and draws just those. Hover keeps
 * hovered_ as the one record of the frame under the pointer, so each Entered is followed by a Left
 * before the next one.
 */
#include "app/thumbnail_strip_view.hpp"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "app/picture_conversion.hpp"
#include "editor/strip_geometry.hpp"

namespace tesselink {
namespace {

// Where a thumbnail goes in its cell: shown whole, in proportion, centred.
QRect PlaceInCell(const QRect& cell, QSize picture) {
  // For example, a 160 x 90 picture in an 80 x 60 cell becomes 80 x 45 and is placed 7 pixels
  // below the cell's top, because 15 / 2 rounds down.
  const QSize shown = picture.scaled(cell.size(), Qt::KeepAspectRatio);
  return {cell.left() + (cell.width() - shown.width()) / 2,
          cell.top() + (cell.height() - shown.height()) / 2, shown.width(), shown.height()};
}

}  // namespace

ThumbnailStripView::ThumbnailStripView(const ThumbnailStrip& strip, QWidget* parent)
    : QWidget(parent), strip_(strip) {
  setObjectName(QStringLiteral("StripContent"));
  setMouseTracking(true);
  // Starts as wide as a strip of no frames; Refresh sets the width once there are frames.
  setFixedSize(StripRange(0), kThumbnailHeight + 2 * kThumbnailMargin);
}

void ThumbnailStripView::Refresh() {
  setFixedWidth(StripRange(strip_.Count()));
  // A hover on a frame that no longer has a cell is ended, so Left is called for it and the cursor
  // goes back to the arrow.
  if (hovered_ >= 0 && !strip_.HasCell(static_cast<std::size_t>(hovered_))) Hover(-1);
  update();
}

void ThumbnailStripView::RefreshCells(std::size_t first, std::size_t count) {
  if (count == 0) return;
  const QRect from = QRectOf(ThumbnailCell(first));
  // The cells lie in one row, so the union of the first and last cells covers every cell between
  // them.
  const QRect to = QRectOf(ThumbnailCell(first + count - 1));
  update(from.united(to));
}

int ThumbnailStripView::FrameAt(QPoint point) const {
  const int frame = ThumbnailAt(point.x(), point.y(), strip_.Count());
  // Both a point outside any cell and a frame without a cell give -1.
  return frame >= 0 && strip_.HasCell(static_cast<std::size_t>(frame)) ? frame : -1;
}

void ThumbnailStripView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect area = event->rect();
  // With a pitch of 88, a dirty area from x = 180 to x = 400 gives frames 2 to 4. first is clamped
  // at 0, and last at the final frame; for an empty strip last is -1, so nothing is drawn.
  const int first = std::max(0, area.left() / kThumbnailPitch);
  const int last =
      std::min<int>(static_cast<int>(strip_.Count()) - 1, area.right() / kThumbnailPitch);
  for (int frame = first; frame <= last; ++frame) {
    const auto index = static_cast<std::size_t>(frame);
    if (!strip_.HasCell(index)) continue;
    const QRect cell = QRectOf(ThumbnailCell(index));
    if (const PixelImage* thumbnail = strip_.Thumbnail(index)) {
      const QImage image = ImageView(*thumbnail);
      painter.drawImage(PlaceInCell(cell, image.size()), image);
    } else {
      // Still being made: a quiet box with the frame's number.
      painter.fillRect(cell, QColor(0xee, 0xf0, 0xf3));
      painter.setPen(QColor(0x9a, 0xa3, 0xae));
      painter.drawText(cell, Qt::AlignCenter, QString::number(frame));
    }
  }
}

void ThumbnailStripView::mouseMoveEvent(QMouseEvent* event) {
  Hover(FrameAt(event->position().toPoint()));
  QWidget::mouseMoveEvent(event);
}

void ThumbnailStripView::mouseReleaseEvent(QMouseEvent* event) {
  const int frame = FrameAt(event->position().toPoint());
  // The frame is taken where the button is released. Other buttons, releases off any cell and an
  // unset callback do nothing.
  if (event->button() == Qt::LeftButton && frame >= 0 && Clicked) {
    Clicked(frame, event->modifiers());
  }
  QWidget::mouseReleaseEvent(event);
}

void ThumbnailStripView::leaveEvent(QEvent* event) {
  Hover(-1);
  QWidget::leaveEvent(event);
}

void ThumbnailStripView::Hover(int frame) {
  // The old frame hears Left before the new one hears Entered; hovering the same frame again does
  // nothing.
  if (frame == hovered_) return;
  if (hovered_ >= 0 && Left) Left(hovered_);
  hovered_ = frame;
  setCursor(frame >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (frame >= 0 && Entered) Entered(frame);
}

}  // namespace tesselink
