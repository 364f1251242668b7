#pragma once

#include <QColor>
#include <QWidget>

namespace tesselink {

// A rectangle outline over other controls, optionally hatched: the Generate page's block
// markers and the Edit page's selection and hover frames. It lets the mouse through.
class OutlineShape : public QWidget {
 public:
  OutlineShape(QColor colour, int penWidth, bool hatched, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  int penWidth_;
  bool hatched_;
};

}  // namespace tesselink
