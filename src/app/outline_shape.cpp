/*
 * Paints a rectangle outline, optionally hatched, over whatever lies beneath, and lets mouse
 * events pass through.
 */
#include "app/outline_shape.hpp"

#include <QPainter>
#include <QPen>

namespace tesselink {

OutlineShape::OutlineShape(QColor colour, int penWidth, bool hatched, QWidget* parent)
    : QWidget(parent), colour_(colour), penWidth_(penWidth), hatched_(hatched) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void OutlineShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The pen lies inside the widget's bounds, as a shape's outline does.
  const qreal inset = penWidth_ / 2.0;
  // With a 4-pixel pen the box shrinks by 2 on each side, so the stroke's outer edge meets the
  // widget's edge.
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // The hatch covers the whole widget and is drawn first, so the outline lies on top of it.
  if (hatched_) painter.fillRect(rect(), QBrush(colour_, Qt::BDiagPattern));
  QPen pen(colour_);
  pen.setWidth(penWidth_);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box);
}

}  // namespace tesselink
