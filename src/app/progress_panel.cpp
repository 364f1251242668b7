/*
 * Builds a hidden progress bar row without text and sets the bar from byte counts.
 */
#include "app/progress_panel.hpp"

#include <QHBoxLayout>

#include "app/dialog_texts.hpp"
#include "app/top_bar.hpp"
#include "app/widget_factory.hpp"

namespace tesselink {

ProgressPanel::ProgressPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel3"));
  // It has the top bar's height, so taking its place does not shift the pages below.
  setFixedHeight(TopBar::kHeight);
  setStyleSheet(kBarStyle);
  ProgressBar3 = Named(MakeChild<QProgressBar>(this), "ProgressBar3");
  ProgressBar3->setTextVisible(false);
  auto* row = MakeChild<QHBoxLayout>(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->addWidget(ProgressBar3);
  hide();
}

void ProgressPanel::ShowProgress(std::uint64_t position, std::uint64_t maximum) {
  // QProgressBar takes int, so ProgressBarSteps scales the 64-bit counts to steps it can hold.
  const BarSteps steps = ProgressBarSteps(position, maximum);
  ProgressBar3->setRange(0, steps.maximum);
  ProgressBar3->setValue(steps.position);
}

}  // namespace tesselink
