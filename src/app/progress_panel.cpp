#include "app/progress_panel.hpp"

#include <QHBoxLayout>

#include "app/top_bar.hpp"
#include "app/widget_factory.hpp"

namespace tesselink {

ProgressPanel::ProgressPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel3"));
  setFixedHeight(TopBar::kHeight);
  setStyleSheet(kBarStyle);
  ProgressBar3 = MakeChild<QProgressBar>(this);
  ProgressBar3->setTextVisible(false);
  auto* row = MakeChild<QHBoxLayout>(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->addWidget(ProgressBar3);
  hide();
}

}  // namespace tesselink
