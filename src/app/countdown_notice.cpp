#include "app/countdown_notice.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include "app/look.hpp"
#include "app/widget_factory.hpp"

namespace tesselink {
namespace {

constexpr int kMargin = 16;
constexpr int kNoticeWidth = 300;

// A tooltip-like window that the program places itself, where the platform lets programs place
// windows. On Wayland a tooltip is a pop-up of another window, and the main window is minimised
// while the notice shows: there it is a small window of its own, which the compositor places.
Qt::WindowFlags NoticeWindowFlags() {
  const Qt::WindowFlags common =
      Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return Qt::Window | common;
  }
  return Qt::ToolTip | common;
}

}  // namespace

CountdownNotice::CountdownNotice() : QWidget(nullptr, NoticeWindowFlags()) {
  setObjectName(QStringLiteral("PopupNotifier1"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_StyledBackground);
  setFixedWidth(kNoticeWidth);
  setStyleSheet(
      QStringLiteral("#PopupNotifier1 { background: white; border: 1px solid #c5ccd6; }"
                     "QLabel { background: transparent; color: #1f2a37; }"));

  Picture = MakeChild<QLabel>(this);
  Picture->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  Picture->setFixedSize(32, 32);
  Title = MakeChild<QLabel>(this);
  Title->setFont(BoldFont(WindowFont()));
  Text = MakeChild<QLabel>(this);
  Text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // The way to stop can be a long sentence where no hotkey works.
  Text->setWordWrap(true);

  auto* frame = MakeChild<QHBoxLayout>(this);
  frame->setContentsMargins(14, 12, 14, 12);
  frame->setSpacing(12);
  frame->addWidget(Picture, 0, Qt::AlignTop);
  auto* lines = AddLayout<QVBoxLayout>(frame);
  lines->setSpacing(2);
  lines->addWidget(Title);
  lines->addWidget(Text, 1);
}

void CountdownNotice::ShowNotice(const std::string& title, const std::string& text,
                                 std::optional<QPoint> topLeft) {
  Title->setText(QString::fromStdString(title));
  // The text's own blank first line separates it from the title.
  QString lines = QString::fromStdString(text);
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Text->setText(lines.trimmed());
  // A wrapped line makes the text taller at the notice's fixed width; adjustSize() alone would
  // keep the height of one line for it and cut the last words off.
  layout()->activate();
  resize(width(), layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                : sizeHint().height());
  if (!topLeft) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    topLeft = area.bottomRight() - QPoint(width() + kMargin - 1, height() + kMargin - 1);
  }
  move(*topLeft);
  show();
  raise();
}

}  // namespace tesselink
