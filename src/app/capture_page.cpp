/*
 * Builds the Capture page's controls with their defaults and turns their state into a
 * CaptureSettings value for the capture session. The constructor creates and lays out the
 * controls, gives each its object name, and forwards the start/stop button and the two top lists
 * to the StartStopClicked and HotkeyOrAreaChanged callbacks. Those callbacks stay empty until the
 * owner sets them. The remaining methods let the program read or change the button and the shown
 * hotkey. SetStartStopKey changes the hotkey list without calling HotkeyOrAreaChanged.
 */
#include "app/capture_page.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

#include "app/look.hpp"
#include "app/widget_factory.hpp"
#include "capture/virtual_keys.hpp"

namespace tesselink {
namespace {

// The items go in before the choice is made, so `chosen` can select among them. If `chosen`
// matches no item, the first item added stays current.
QComboBox* DropDownList(QWidget* parent, const QStringList& items, const QString& chosen) {
  auto* list = MakeChild<QComboBox>(parent);
  list->addItems(items);
  list->setCurrentText(chosen);
  return list;
}

}  // namespace

const QStringList& CapturePage::HotkeyNames() {
  // A function-local static is built once, on the first call, and then shared by both hotkey
  // lists. Each name is converted byte for byte as Latin-1 with its length given, so the views
  // need no terminating null.
  static const QStringList names = [] {
    QStringList list;
    for (const std::string_view name : kHotKeyNames) {
      list.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    return list;
  }();
  return names;
}

CapturePage::CapturePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Capture"));
  Label2 = MakeChild<QLabel>(this, QStringLiteral("Capture area"));
  // Settings() maps index 1 to the entire desktop and any other index to the active window, so the
  // order of these two items must stay as it is.
  ComboBox2 =
      DropDownList(this, {QStringLiteral("Active window"), QStringLiteral("Entire desktop")},
                   QStringLiteral("Active window"));
  Label3 = MakeChild<QLabel>(this, QStringLiteral("Start/stop hotkey"));
  // The defaults are chosen by their text, here and for ComboBox3. A name missing from
  // HotkeyNames() leaves the list on its first entry.
  ComboBox1 = DropDownList(this, HotkeyNames(), QStringLiteral("Escape"));
  CheckBox1 = MakeChild<QCheckBox>(
      this, QStringLiteral("Disable Aero effects during capture (lower animation size)"));
  CheckBox1->setChecked(true);
  CheckBox2 = MakeChild<QCheckBox>(this, QStringLiteral("Do not capture shadows around window"));
  CheckBox2->setChecked(true);
  CheckBox5 = MakeChild<QCheckBox>(
      this, QStringLiteral("Do not capture frame when no keyboard/mouse input occured"));

  GroupBox1 = MakeChild<QGroupBox>(this);
  RadioButton1 = MakeChild<QRadioButton>(GroupBox1, QStringLiteral("Capture each frame using"));
  ComboBox3 = DropDownList(GroupBox1, HotkeyNames(), QStringLiteral("F9"));
  Label4 = MakeChild<QLabel>(GroupBox1, QStringLiteral("hotkey"));
  RadioButton2 = MakeChild<QRadioButton>(GroupBox1, QStringLiteral("Capture each frame every"));
  // Both radio buttons sit in GroupBox1 and are auto-exclusive, so the interval mode starts
  // selected. Settings() reads the mode from RadioButton1 alone.
  RadioButton2->setChecked(true);
  SpinEdit1 = MakeChild<QSpinBox>(GroupBox1);
  // Starting from 160, the arrows step to 150 or 170. Typed or stepped values are clamped to 1
  // through 1200.
  SpinEdit1->setRange(1, 1200);
  SpinEdit1->setSingleStep(10);
  SpinEdit1->setValue(160);
  Label8 = MakeChild<QLabel>(GroupBox1, QStringLiteral("milliseconds"));

  BitBtn2 = MakeChild<QPushButton>(this, QStringLiteral("Start Capture"));
  BitBtn2->setFont(BoldFont(font()));
  BitBtn2->setIcon(PictureIcon(Picture::kStartCapture));
  BitBtn2->setIconSize(kGlyphSize);
  BitBtn2->setMinimumHeight(40);

  auto* page = MakeChild<QVBoxLayout>(this);
  page->setContentsMargins(24, 20, 24, 8);
  page->setSpacing(10);

  // Each label stands left of its list; the lists line up in one column.
  auto* lists = AddLayout<QGridLayout>(page);
  lists->setHorizontalSpacing(12);
  lists->setVerticalSpacing(8);
  lists->addWidget(Label2, 0, 0);
  lists->addWidget(ComboBox2, 0, 1);
  lists->addWidget(Label3, 1, 0);
  lists->addWidget(ComboBox1, 1, 1);
  lists->setColumnMinimumWidth(1, 160);
  // The empty column 2 takes the spare width, so the labels and lists keep their own widths when
  // the page grows.
  lists->setColumnStretch(2, 1);

  page->addSpacing(6);
  page->addWidget(CheckBox1);
  page->addWidget(CheckBox2);
  page->addWidget(CheckBox5);
  page->addSpacing(6);
  page->addWidget(GroupBox1);
  // The stretch keeps the start/stop button at the bottom of the page, whatever the page's height.
  page->addStretch(1);
  page->addWidget(BitBtn2);

  auto* trigger = MakeChild<QGridLayout>(GroupBox1);
  trigger->setContentsMargins(12, 10, 12, 10);
  trigger->setHorizontalSpacing(8);
  trigger->setVerticalSpacing(8);
  trigger->addWidget(RadioButton1, 0, 0);
  trigger->addWidget(ComboBox3, 0, 1);
  trigger->addWidget(Label4, 0, 2);
  trigger->addWidget(RadioButton2, 1, 0);
  trigger->addWidget(SpinEdit1, 1, 1);
  trigger->addWidget(Label8, 1, 2);
  trigger->setColumnMinimumWidth(1, 90);
  trigger->setColumnStretch(3, 1);

  const std::pair<QObject*, const char*> names[] = {
      {Label2, "Label2"},       {ComboBox2, "ComboBox2"}, {Label3, "Label3"},
      {ComboBox1, "ComboBox1"}, {CheckBox1, "CheckBox1"}, {CheckBox2, "CheckBox2"},
      {CheckBox5, "CheckBox5"}, {GroupBox1, "GroupBox1"}, {RadioButton1, "RadioButton1"},
      {ComboBox3, "ComboBox3"}, {Label4, "Label4"},       {RadioButton2, "RadioButton2"},
      {SpinEdit1, "SpinEdit1"}, {Label8, "Label8"},       {BitBtn2, "BitBtn2"}};
  // A control added later needs its own entry in this table to get its object name.
  for (const auto& [control, name] : names) Named(control, name);

  // The callback is checked on each click. One set after construction is used, and an empty one
  // makes the click do nothing.
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    if (StartStopClicked) StartStopClicked();
  });
  // Only the start/stop hotkey and the capture area notify the owner. The frame hotkey, the check
  // boxes and the interval are read only when Settings() is called.
  for (QComboBox* list : {ComboBox1, ComboBox2}) {
    connect(list, &QComboBox::currentIndexChanged, this, [this] {
      if (HotkeyOrAreaChanged) HotkeyOrAreaChanged();
    });
  }
}

// A fresh value is built on each call. Keys are passed as the lists' shown names, converted to
// UTF-8 by toStdString.
CaptureSettings CapturePage::Settings() const {
  CaptureSettings settings;
  settings.area = ComboBox2->currentIndex() == 1 ? CaptureSettings::Area::kEntireDesktop
                                                 : CaptureSettings::Area::kActiveWindow;
  settings.startStopKey = ComboBox1->currentText().toStdString();
  settings.disableComposition = CheckBox1->isChecked();
  settings.noWindowShadows = CheckBox2->isChecked();
  settings.skipIdle = CheckBox5->isChecked();
  // frameKey and the interval are both filled whichever mode is chosen; only hotKeyMode tells
  // which one applies.
  settings.hotKeyMode = RadioButton1->isChecked();
  settings.frameKey = ComboBox3->currentText().toStdString();
  settings.intervalMilliseconds = SpinEdit1->value();
  return settings;
}

void CapturePage::SetStartStopCaption(std::string_view caption) {
  BitBtn2->setText(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

void CapturePage::SetStartStopEnabled(bool enabled) {
  BitBtn2->setEnabled(enabled);
}

bool CapturePage::StartStopEnabled() const {
  return BitBtn2->isEnabled();
}

QIcon CapturePage::StartStopIcon() const {
  return BitBtn2->icon();
}

void CapturePage::SetStartStopKey(std::string_view keyName) {
  // The blocker silences ComboBox1 until the end of the function, so currentIndexChanged never
  // reaches HotkeyOrAreaChanged. A name that is not in the list leaves the selection unchanged.
  const QSignalBlocker quiet(ComboBox1);
  ComboBox1->setCurrentText(
      QString::fromLatin1(keyName.data(), static_cast<qsizetype>(keyName.size())));
}

}  // namespace tesselink
