#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <string>

#include "editor/frame_edits.hpp"

namespace tesselink {

// The batch tiles editor: sets the cursor position, the cursor type, the visible and clicked
// state or the duration on a range of frames at once. Created once at start-up; opened, modal,
// from a Shift-click in the thumbnail strip. Each "Apply" writes into every frame of the range
// as soon as it is pressed; the dialog stays open until its close button is used. The edit
// fields and check boxes keep their values from one opening to the next.
class TFormBatchEdit : public QDialog {
 public:
  // Runs one "Apply" on the recording (the Edit page makes it an undoable step). The function
  // holds what it needs by value and returns whether it changed anything.
  using ApplyEdit =
      std::function<void(const std::string& what, std::function<bool(Recording&)> edit)>;

  TFormBatchEdit(ApplyEdit apply, QWidget* parent);

  // Gets the dialog ready for the range: the cursor types of the main window, none selected,
  // and the heading naming the range. Then ShowModal() opens it until it is closed.
  void Prepare(const BatchRange& range, const QStringList& cursorTypes);
  void ShowModal();
  const BatchRange& Range() const { return range_; }

 private:
  void BtnApplyClick();
  void BtnApply1Click();
  void BtnApply2Click();
  void BtnApply3Click();

  ApplyEdit apply_;
  BatchRange range_;

  QLabel* Label1;  // heading
  QLineEdit* EdX;
  QLineEdit* EdY;
  QPushButton* BtnApply;  // position
  QComboBox* ComboBox5;
  QPushButton* BtnApply1;  // type
  QCheckBox* CheckBox4;    // "visible"
  QCheckBox* CheckBox3;    // "clicked"
  QPushButton* BtnApply2;  // visible and clicked
  QLineEdit* EdDuration;
  QPushButton* BtnApply3;  // duration
};

}  // namespace tesselink
