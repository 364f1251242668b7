/*
 * A fixed-size modal dialog for editing a range of frames in one step, with four rows: cursor
 * position, cursor type, visibility with the clicked state, and frame duration. Prepare must run
 * before ShowModal so that range_ and the type list are set. Each Apply button copies the current
 * range and field values into a lambda over a Recording and hands it, with a label, to apply_. The
 * edit therefore runs on whatever recording the callback supplies and does not depend on the
 * dialog staying open.
 */
#include "app/batch_edit_form.hpp"

#include <QFrame>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/look.hpp"
#include "app/widget_factory.hpp"

namespace tesselink {
namespace {

// The dialog's client area is fixed at this size, and kBorder is the margin the layout keeps
// around the heading and the panel.
constexpr QSize kClientSize{460, 317};
constexpr int kBorder = 16;

// The panel has no layout, so the rectangle given here is the label's final place.
QLabel* CentredLabel(QWidget* parent, const QString& text, QRect place) {
  auto* label = MakeChild<QLabel>(parent, text);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(place);
  return label;
}

// The pattern also accepts an empty field, so a value passed on to ApplyBatch* may be an empty
// string. The validator is a child of the field and is destroyed with it.
QLineEdit* DigitsField(QWidget* parent, QRect place) {
  auto* field = MakeChild<QLineEdit>(parent);
  field->setValidator(
      MakeChild<QRegularExpressionValidator>(field, QRegularExpression(QStringLiteral("[0-9]*"))));
  field->setGeometry(place);
  return field;
}

// All four rows use the same label and icon for their button and differ only by place.
QPushButton* ApplyButton(QWidget* parent, QRect place) {
  auto* button = MakeChild<QPushButton>(parent, QStringLiteral("Apply"));
  button->setIcon(PictureIcon(Picture::kApplySettings));
  button->setGeometry(place);
  // Return in a field must not press the first "Apply" of the dialog, whatever row it is in.
  button->setAutoDefault(false);
  return button;
}

std::string Text(const QLineEdit* field) {
  return field->text().toStdString();
}

}  // namespace

TFormBatchEdit::TFormBatchEdit(ApplyEdit apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)) {
  setObjectName(QStringLiteral("FormBatchEdit"));
  setWindowTitle(QStringLiteral("FormBatchEdit"));
  setModal(true);
  // A fixed dialog border: a title and a close button, nothing to resize, shrink or enlarge.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // This, with the flags above, keeps the window from being resized.
  setFixedSize(kClientSize);

  // The heading is 16 pixels high and its height is fixed, so the panel below gets the rest of the
  // space. Prepare replaces the text with BatchHeading(range).
  Label1 = Named(MakeChild<QLabel>(this, QStringLiteral("Batch tiles editor")), "Label1");
  QFont heading = Label1->font();
  heading.setPixelSize(16);
  Label1->setFont(heading);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setFixedHeight(39);

  // The controls sit at fixed places on the panel below the heading.
  auto* panel = MakeChild<QFrame>(this);
  CentredLabel(panel, QStringLiteral("Cursor position: "), {48, 48, 97, 23});
  EdX = Named(DigitsField(panel, {147, 48, 36, 23}), "EdX");
  CentredLabel(panel, QStringLiteral(","), {184, 48, 10, 22});
  EdY = Named(DigitsField(panel, {197, 48, 36, 23}), "EdY");
  BtnApply = Named(ApplyButton(panel, {264, 48, 116, 23}), "BtnApply");
  ComboBox5 = Named(MakeChild<QComboBox>(panel), "ComboBox5");
  ComboBox5->setGeometry(96, 85, 137, 23);
  BtnApply1 = Named(ApplyButton(panel, {264, 85, 116, 23}), "BtnApply1");
  CheckBox4 = Named(MakeChild<QCheckBox>(panel, QStringLiteral("visible")), "CheckBox4");
  CheckBox4->setGeometry(96, 125, 79, 26);
  CheckBox3 = Named(MakeChild<QCheckBox>(panel, QStringLiteral("clicked")), "CheckBox3");
  CheckBox3->setGeometry(176, 125, 76, 26);
  BtnApply2 = Named(ApplyButton(panel, {264, 125, 116, 23}), "BtnApply2");
  CentredLabel(panel, QStringLiteral("Frame duration (ms): "), {48, 165, 127, 23});
  EdDuration = Named(DigitsField(panel, {184, 165, 50, 23}), "EdDuration");
  BtnApply3 = Named(ApplyButton(panel, {264, 165, 116, 23}), "BtnApply3");

  // Zero spacing and stretch 1 keep the panel directly under the heading, and the panel fills the
  // remaining height.
  auto* layout = MakeChild<QVBoxLayout>(this);
  layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  layout->setSpacing(0);
  layout->addWidget(Label1);
  layout->addWidget(panel, 1);

  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(BtnApply1, &QPushButton::clicked, this, [this] { BtnApply1Click(); });
  connect(BtnApply2, &QPushButton::clicked, this, [this] { BtnApply2Click(); });
  connect(BtnApply3, &QPushButton::clicked, this, [this] { BtnApply3Click(); });
}

// The list is cleared before items are added, so repeated calls do not pile up types. Index -1
// leaves no type selected, so BtnApply1Click sends an empty type until the user picks one.
void TFormBatchEdit::Prepare(const BatchRange& range, const QStringList& cursorTypes) {
  ComboBox5->clear();
  ComboBox5->addItems(cursorTypes);
  ComboBox5->setCurrentIndex(-1);
  range_ = range;
  Label1->setText(QString::fromStdString(BatchHeading(range)));
}

// A dialog without a parent is shown wherever Qt places it. exec blocks until the dialog closes.
void TFormBatchEdit::ShowModal() {
  // Centred on the main window.
  if (const QWidget* owner = parentWidget()) {
    const QRect frame = owner->window()->geometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
  }
  exec();
}

void TFormBatchEdit::BtnApplyClick() {
  // The range and both texts are captured by value at click time, so editing the fields afterwards
  // does not change an edit already handed to apply_.
  apply_("Set cursor position", [range = range_, x = Text(EdX), y = Text(EdY)](Recording& r) {
    return ApplyBatchPosition(r, range, x, y);
  });
}

void TFormBatchEdit::BtnApply1Click() {
  // With nothing selected the type is the empty string, not the combo box's text.
  const std::string type =
      ComboBox5->currentIndex() < 0 ? "" : ComboBox5->currentText().toStdString();
  apply_("Set cursor type",
         [range = range_, type](Recording& r) { return ApplyBatchType(r, range, type); });
}

void TFormBatchEdit::BtnApply2Click() {
  // Both check box states are applied together as one edit.
  apply_("Set cursor visibility",
         [range = range_, visible = CheckBox4->isChecked(), clicked = CheckBox3->isChecked()](
             Recording& r) { return ApplyBatchVisibleAndClicked(r, range, visible, clicked); });
}

void TFormBatchEdit::BtnApply3Click() {
  // The duration goes on as typed: digits only, or empty.
  apply_("Set frame durations", [range = range_, duration = Text(EdDuration)](Recording& r) {
    return ApplyBatchDuration(r, range, duration);
  });
}

}  // namespace tesselink
