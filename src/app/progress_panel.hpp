#pragma once

#include <QFrame>
#include <QProgressBar>
#include <cstdint>

namespace tesselink {

// The panel that takes the top bar's place while a project file is compressed or decompressed
// (`Panel3` with `ProgressBar3`); hidden otherwise.
class ProgressPanel : public QFrame {
 public:
  explicit ProgressPanel(QWidget* parent);

  // Shows `position` of `maximum` bytes, however large.
  void ShowProgress(std::uint64_t position, std::uint64_t maximum);

 private:
  QProgressBar* ProgressBar3;
};

}  // namespace tesselink
