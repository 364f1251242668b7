/*
 * Watches the window's own events and turns Qt's WindowBlocked and WindowUnblocked into the
 * dialog-open flag and one callback.
 */
#include "app/modal_dialog_watch.hpp"

#include <QEvent>

namespace tesselink {

ModalDialogWatch::ModalDialogWatch(std::function<void(bool)> changed, QObject* window)
    : QObject(window), window_(window), changed_(std::move(changed)) {
  window->installEventFilter(this);
}

bool ModalDialogWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ &&
      (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)) {
    const bool open = event->type() == QEvent::WindowBlocked;
    // Repeated events of one kind, such as a second WindowBlocked while already blocked, change
    // nothing and call nothing.
    if (open != open_) {
      open_ = open;
      if (changed_) changed_(open);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tesselink
