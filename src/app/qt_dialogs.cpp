/*
 * Shows the program's notices, questions, errors and file choices as Qt dialogs, each modal for
 * the whole application and parented to the window. The message boxes share one setup of icon,
 * caption and plain text. The file dialogs share one runner that differs only in open or save
 * mode. Documents open with the desktop's default handler.
 */
#include "app/qt_dialogs.hpp"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "app/dialog_texts.hpp"
#include "app/program_file_filter.hpp"
#include "app/repaint_after_dialog.hpp"
#include "app/widget_factory.hpp"

namespace tesselink {
namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

std::optional<std::filesystem::path> RunFileDialog(QWidget* parent, const FileChoice& choice,
                                                   QFileDialog::AcceptMode mode) {
  std::optional<std::filesystem::path> chosen;
  {
    QFileDialog dialog(parent, Text(choice.title));
    // Qt's own dialog is used; a proxy model such as the program filter applies only to that
    // dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // A file to open must exist; a file to save that exists is replaced only when the user
    // agrees.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(Text(DialogFilter(choice.filter)));
    // The filter is a child of the dialog and is deleted with it when the dialog leaves scope.
    if (choice.programsOnly) dialog.setProxyModel(MakeChild<ProgramFileFilter>(&dialog));
    // With a default suffix, a name typed without an extension gets that suffix added.
    dialog.setDefaultSuffix(Text(DialogSuffix(choice.defaultExtension)));
    dialog.setDirectory(QString::fromStdString(choice.startFolder.string()));
    if (!choice.proposedName.empty()) dialog.selectFile(Text(choice.proposedName));
    dialog.setWindowModality(Qt::ApplicationModal);
    // A cancelled dialog, or one with no selection, leaves the result empty; only the first
    // selected file is taken.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = std::filesystem::path(dialog.selectedFiles().front().toStdString());
    }
  }
  // The dialog is gone, with the completion list of its name field (a window of its own): the
  // chosen file is often read or written on this thread right away.
  RepaintWhereDialogWas(parent);
  return chosen;
}

void Prepare(QMessageBox& box, QMessageBox::Icon icon, const std::string& caption,
             const std::string& text, bool stayOnTop) {
  box.setIcon(icon);
  box.setWindowTitle(Text(caption));
  // Plain text, so characters that look like markup in a message, such as '<' in a file name, show
  // as written.
  box.setTextFormat(Qt::PlainText);
  box.setText(Text(MessageBoxText(text)));
  box.setWindowModality(Qt::ApplicationModal);
  if (stayOnTop) box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace

void QtDialogs::Tell(const Notice& notice) {
  QMessageBox box(parent_);
  Prepare(box,
          notice.severity == Severity::kWarning ? QMessageBox::Warning : QMessageBox::Information,
          notice.caption, notice.text, notice.stayOnTop);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

Answer QtDialogs::Ask(const Question& question) {
  return AskWithCaptions(question, {});
}

Answer QtDialogs::AskWithCaptions(const Question& question, const AnswerCaptions& captions) {
  QMessageBox box(parent_);
  Prepare(box, QMessageBox::Question, question.caption, question.text, question.stayOnTop);
  // No and Cancel are always offered; Yes appears only when the captions offer it.
  box.setStandardButtons((captions.yesOffered ? QMessageBox::Yes : QMessageBox::NoButton) |
                         QMessageBox::No | QMessageBox::Cancel);
  const auto caption = [&box](QMessageBox::StandardButton which, const std::string& text) {
    // An empty caption keeps Qt's standard text, and a button not on the box, such as Yes when it
    // is not offered, is skipped.
    if (!text.empty() && box.button(which)) box.button(which)->setText(Text(text));
  };
  caption(QMessageBox::Yes, captions.yes);
  caption(QMessageBox::No, captions.no);
  caption(QMessageBox::Cancel, captions.cancel);
  // Enter picks Yes when it is there and Cancel otherwise; Escape always cancels.
  box.setDefaultButton(captions.yesOffered ? QMessageBox::Yes : QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    // Any result other than Yes or No is taken as Cancel.
    default:
      return Answer::kCancel;
  }
}

std::optional<std::filesystem::path> QtDialogs::ChooseFileToOpen(const FileChoice& choice) {
  return RunFileDialog(parent_, choice, QFileDialog::AcceptOpen);
}

std::optional<std::filesystem::path> QtDialogs::ChooseFileToSave(const FileChoice& choice) {
  return RunFileDialog(parent_, choice, QFileDialog::AcceptSave);
}

void QtDialogs::ShowError(const std::string& caption, const std::string& text) {
  QMessageBox box(parent_);
  Prepare(box, QMessageBox::Critical, caption, text, false);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool QtDialogs::OpenDocument(const std::filesystem::path& document) {
  // Returns false when no handler could open the document's local file URL.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(document.string())));
}

}  // namespace tesselink
