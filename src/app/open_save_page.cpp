/*
 * Builds the welcome page: four labels in a centred column above a row of project buttons. The
 * import and export clicks go to the page's callbacks, which the owner fills in. The heading stays
 * empty until SetHeading gives it text. The third button is built but stays hidden and has no
 * handler.
 */
#include "app/open_save_page.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "app/look.hpp"
#include "app/widget_factory.hpp"

namespace tesselink {

OpenSavePage::OpenSavePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OpenSave"));
  Label13 = MakeChild<QLabel>(this);
  // The heading is the page font in bold at 16 pixels, so it stands out above the smaller lines.
  QFont heading = BoldFont(font());
  heading.setPixelSize(16);
  Label13->setFont(heading);
  Label13->setAlignment(Qt::AlignCenter);
  Label14 = MakeChild<QLabel>(
      this, QStringLiteral("Generate efficient and lightweight animations for your website"));
  Label14->setAlignment(Qt::AlignCenter);
  Label15 = MakeChild<QLabel>(this, QStringLiteral("You can use this application in order to\n"
                                                   "    - create an animated demo of your own "
                                                   "application\n"
                                                   "    - create an animated tutorial\n"
                                                   "    - take a video screen capture\n"
                                                   "    - generate valuable content for your web "
                                                   "site\n"
                                                   "    - ..."));
  Label15->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label16 = MakeChild<QLabel>(
      this, QStringLiteral("Output webpages do not need Flash, Java, Gif or MP4 compatible "
                           "browser.\nEnjoy new lossless and lightweight presentations written "
                           "in pure HTML/JS on any device!"));
  Label16->setAlignment(Qt::AlignCenter);
  BitBtn10 = MakeChild<QPushButton>(this, QStringLiteral("Import project"));
  BitBtn10->setIcon(PictureIcon(Picture::kImportProject));
  BitBtn11 = MakeChild<QPushButton>(this, QStringLiteral("Export project"));
  BitBtn11->setIcon(PictureIcon(Picture::kExportProject));
  BitBtn12 = MakeChild<QPushButton>(this, QStringLiteral("Import old format"));
  BitBtn12->setIcon(PictureIcon(Picture::kImportProject));
  BitBtn12->hide();
  // Each button is at least 150 by 32 pixels, whatever the length of its caption.
  for (QPushButton* button : {BitBtn10, BitBtn11, BitBtn12}) button->setMinimumSize(150, 32);

  auto* page = MakeChild<QVBoxLayout>(this);
  page->setContentsMargins(24, 24, 24, 24);
  page->setSpacing(12);
  page->addWidget(Label13);
  page->addWidget(Label14);
  page->addSpacing(8);
  page->addWidget(Label15, 0, Qt::AlignHCenter);
  page->addSpacing(8);
  page->addWidget(Label16);
  // Equal stretches above and below the button row keep it midway in the space the labels leave.
  page->addStretch(1);
  auto* buttons = AddLayout<QHBoxLayout>(page);
  // The stretches on both sides of the row centre the buttons horizontally.
  buttons->addStretch(1);
  buttons->addWidget(BitBtn10);
  buttons->addWidget(BitBtn11);
  buttons->addWidget(BitBtn12);
  buttons->addStretch(1);
  page->addStretch(1);

  const std::pair<QObject*, const char*> names[] = {
      {Label13, "Label13"},   {Label14, "Label14"},   {Label15, "Label15"},  {Label16, "Label16"},
      {BitBtn10, "BitBtn10"}, {BitBtn11, "BitBtn11"}, {BitBtn12, "BitBtn12"}};
  // Each control goes through Named with the member name it is kept under.
  for (const auto& [control, name] : names) Named(control, name);
  // An unset callback makes the click do nothing; calling an empty std::function would throw
  // instead.
  connect(BitBtn10, &QPushButton::clicked, this, [this] {
    if (ImportClicked) ImportClicked();
  });
  connect(BitBtn11, &QPushButton::clicked, this, [this] {
    if (ExportClicked) ExportClicked();
  });
}

// Label13 has no text until this is called, because the constructor creates it empty.
void OpenSavePage::SetHeading(const QString& heading) {
  Label13->setText(heading);
}

// Only the import button is switched; export stays enabled either way.
void OpenSavePage::SetImportEnabled(bool enabled) {
  BitBtn10->setEnabled(enabled);
}

}  // namespace tesselink
