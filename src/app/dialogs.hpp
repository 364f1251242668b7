#pragma once

#include <filesystem>
#include <string>

#include "editor/user_dialogs.hpp"

namespace tesselink {

// The modal windows of the program: the questions, notices and file choices that commands ask
// for, the standard error box, and the desktop's default programs. The window asks for them
// through this interface, so that tests answer them from a script instead of blocking on a
// modal window.
class Dialogs : public UserDialogs {
 public:
  // The standard report of a command that failed: the error's text and an OK button.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  // Opens a document with the desktop's default program for it; false when that failed.
  virtual bool OpenDocument(const std::filesystem::path& document) = 0;
};

}  // namespace tesselink
