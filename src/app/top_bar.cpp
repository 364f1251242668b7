/*
 * Builds the top bar's seven buttons in one row with Exit pushed to the right end, and routes
 * their presses to the bar's callbacks. The four page buttons go through PageButtonClicked,
 * passing the button itself; open, save and exit each have their own callback. A press is ignored
 * while its callback is unset. The desktop's standard open, save and quit keys press those three
 * buttons, but only while the button is enabled. Each button's tag property ties it to a page
 * index, which PageButton and TagOf rely on.
 */
#include "app/top_bar.hpp"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QVariant>

#include "app/look.hpp"
#include "app/widget_factory.hpp"

namespace tesselink {
namespace {

QPushButton* BarButton(QWidget* bar, const QString& caption, Picture picture, int width, int tag,
                       const char* name) {
  // The height of 30 fills the 46-pixel bar: 46 less 7 pixels of margin and 1 of border on each
  // side leaves 30.
  auto* button = Named(MakeChild<QPushButton>(bar, caption), name);
  button->setIcon(PictureIcon(picture));
  button->setIconSize(kSmallPictureSize);
  button->setFixedSize(width, 30);
  button->setProperty("tag", tag);
  return button;
}

}  // namespace

TopBar::TopBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel2"));
  setFixedHeight(kHeight);
  setStyleSheet(kBarStyle);
  BitBtn9 = BarButton(this, QStringLiteral("Open/Save project"), Picture::kExportProject, 160, 3,
                      "BitBtn9");
  BitBtn9->setFont(BoldFont(font()));
  BitBtn9->hide();
  BitBtn13 = BarButton(this, QString(), Picture::kOpenProject, 36, 3, "BitBtn13");
  BitBtn13->setToolTip(QStringLiteral("Open a project"));
  BitBtn14 = BarButton(this, QString(), Picture::kSaveProject, 36, 3, "BitBtn14");
  BitBtn14->setToolTip(QStringLiteral("Save the project"));
  BitBtn3 = BarButton(this, QStringLiteral("Capture"), Picture::kCapturePage, 95, 0, "BitBtn3");
  BitBtn3->setFont(BoldFont(font()));
  BitBtn4 = BarButton(this, QStringLiteral("Edit"), Picture::kEditPage, 72, 1, "BitBtn4");
  BitBtn5 = BarButton(this, QStringLiteral("Generate"), Picture::kGeneratePage, 104, 2, "BitBtn5");
  BitBtn8 = BarButton(this, QStringLiteral("Exit"), Picture::kExit, 78, 3, "BitBtn8");
  // Edit, Generate and save start disabled; this is called before the layout is made, since it
  // needs only the buttons.
  SetRecordingCommandsEnabled(false);

  auto* row = MakeChild<QHBoxLayout>(this);
  // With the 1-pixel border, the buttons keep 8 pixels from the bar's edges.
  row->setContentsMargins(7, 7, 7, 7);
  row->setSpacing(8);
  for (QPushButton* button : {BitBtn9, BitBtn13, BitBtn14, BitBtn3, BitBtn4, BitBtn5}) {
    row->addWidget(button);
  }
  // The stretch takes up the free width, so Exit sits at the right end however wide the bar is.
  row->addStretch(1);
  row->addWidget(BitBtn8);

  // Takes a pointer to a callback member, so one helper serves all three buttons. The member is
  // read at each press, so a callback set after construction still takes effect.
  const auto forward = [this](QPushButton* button, std::function<void()> TopBar::*signal) {
    connect(button, &QPushButton::clicked, this, [this, signal] {
      if (this->*signal) (this->*signal)();
    });
  };
  for (QPushButton* page : {BitBtn9, BitBtn3, BitBtn4, BitBtn5}) {
    // The page button passes itself, so the receiver can read the page it shows from its tag.
    connect(page, &QPushButton::clicked, this, [this, page] {
      if (PageButtonClicked) PageButtonClicked(page);
    });
  }
  forward(BitBtn13, &TopBar::OpenProjectClicked);
  forward(BitBtn14, &TopBar::SaveProjectClicked);
  forward(BitBtn8, &TopBar::ExitClicked);

  // The desktop's keys for open, save and quit press the buttons: they act only when the button
  // can (not while a generation runs, no save without a recording), and its tip names the key.
  const auto pressWith = [this](QPushButton* button, QKeySequence::StandardKey key) {
    const QKeySequence keys(key);
    // WindowShortcut makes the key work anywhere in the bar's window, not only while the bar has
    // focus.
    auto* shortcut = MakeChild<QShortcut>(this);
    shortcut->setKey(keys);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
    // A button with no tip takes its caption. Exit's tip becomes "Exit (Ctrl+Q)" on a desktop
    // whose quit key is Ctrl+Q, written in the platform's native form.
    const QString tip = button->toolTip().isEmpty() ? button->text() : button->toolTip();
    button->setToolTip(tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                       QStringLiteral(")"));
  };
  pressWith(BitBtn13, QKeySequence::Open);
  pressWith(BitBtn14, QKeySequence::Save);
  pressWith(BitBtn8, QKeySequence::Quit);
}

QPushButton* TopBar::PageButton(int tag) const {
  // Every tag other than 0, 1 and 2, including 3, gives the hidden Open/Save project button.
  switch (tag) {
    case 0:
      return BitBtn3;
    case 1:
      return BitBtn4;
    case 2:
      return BitBtn5;
    default:
      return BitBtn9;
  }
}

void TopBar::MarkShownPage(const QPushButton* pageButton) {
  for (QPushButton* page : {BitBtn9, BitBtn3, BitBtn4, BitBtn5}) {
    // Each page button's font is rebuilt from the window font. The bold that Capture and Open/Save
    // get at construction therefore lasts only until the first call.
    page->setFont(page == pageButton ? BoldFont(WindowFont()) : WindowFont());
  }
}

void TopBar::SetOpenProjectEnabled(bool enabled) {
  BitBtn13->setEnabled(enabled);
}

void TopBar::SetRecordingCommandsEnabled(bool enabled) {
  BitBtn4->setEnabled(enabled);
  BitBtn5->setEnabled(enabled);
  BitBtn14->setEnabled(enabled);
}

int TagOf(const QObject* button) {
  // A button with no tag property reads as 0, the same tag as the Capture page.
  return button->property("tag").toInt();
}

}  // namespace tesselink
