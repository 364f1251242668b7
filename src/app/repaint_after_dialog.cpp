#include "app/repaint_after_dialog.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tesselink {
namespace {

constexpr int kLongestWaitMilliseconds = 330;

// Ends `loop` when the window it watches is told to paint part of itself again.
class ExposeWatch : public QObject {
 public:
  explicit ExposeWatch(QEventLoop& loop) : loop_(loop) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      exposed_ = true;
      // Quit after the window has handled the event, which paints it.
      QTimer::singleShot(0, &loop_, &QEventLoop::quit);
    }
    return QObject::eventFilter(watched, event);
  }

  bool Exposed() const { return exposed_; }

 private:
  QEventLoop& loop_;
  bool exposed_ = false;
};

}  // namespace

void RepaintWhereDialogWas(QWidget* window) {
  QGuiApplication::sync();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (window == nullptr) return;
  // On X11 a managed dialog's frame belongs to the window manager, which takes it away a moment
  // after the dialog has gone; only then does the X server tell the window to paint what it
  // uncovers. Elsewhere the compositor keeps every window's picture and nothing is left behind.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  QWindow* handle = window->window()->windowHandle();
  if (handle == nullptr || !handle->isExposed()) return;
  QEventLoop loop;
  ExposeWatch watch(loop);
  handle->installEventFilter(&watch);
  // A dialog that did not lie over the window uncovers nothing: wait no longer than this.
  QTimer::singleShot(kLongestWaitMilliseconds, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  handle->removeEventFilter(&watch);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tesselink
