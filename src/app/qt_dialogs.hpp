#pragma once

#include <QPointer>
#include <QWidget>

#include "app/dialogs.hpp"

namespace tesselink {

// The real dialogs: Qt's own file dialogs (the same on every desktop, and they add nothing to
// the desktop's list of recent files) and application-modal message boxes over the window.
class QtDialogs : public Dialogs {
 public:
  // The window the dialogs belong to; they are centred over it.
  void SetParentWindow(QWidget* window) { parent_ = window; }

  void Tell(const Notice& notice) override;
  Answer Ask(const Question& question) override;
  Answer AskWithCaptions(const Question& question, const AnswerCaptions& captions) override;
  std::optional<std::filesystem::path> ChooseFileToOpen(const FileChoice& choice) override;
  std::optional<std::filesystem::path> ChooseFileToSave(const FileChoice& choice) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  bool OpenDocument(const std::filesystem::path& document) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tesselink
