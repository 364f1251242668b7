#pragma once

#include <QObject>
#include <functional>

namespace tesselink {

// Tells when a modal dialog of the program (a file dialog, a message box, the batch tiles
// editor) starts or stops blocking `window`, so that the global hotkeys can let go of their keys
// while the user answers it.
class ModalDialogWatch : public QObject {
 public:
  // `changed` gets true when a dialog opens over the window and false when none is left.
  ModalDialogWatch(std::function<void(bool dialogOpen)> changed, QObject* window);
  bool DialogOpen() const { return open_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QObject* window_;
  std::function<void(bool)> changed_;
  bool open_ = false;
};

}  // namespace tesselink
