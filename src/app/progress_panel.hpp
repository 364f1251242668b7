#pragma once

#include <QFrame>
#include <QProgressBar>

namespace tesselink {

// The panel that takes the top bar's place while a project file is compressed or decompressed
// (`Panel3` with `ProgressBar3`); hidden otherwise.
class ProgressPanel : public QFrame {
 public:
  explicit ProgressPanel(QWidget* parent);

  QProgressBar* ProgressBar3;
};

}  // namespace tesselink
