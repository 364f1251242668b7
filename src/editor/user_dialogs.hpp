#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tesselink {

// How much a message matters; the window shows it with the matching icon (information or
// exclamation mark).
enum class Severity { kInformation, kWarning };

// Something the user is told and acknowledges.
struct Notice {
  std::string text;
  std::string caption;
  Severity severity = Severity::kInformation;
  // Stays above other windows until answered; otherwise it is brought to the foreground.
  bool stayOnTop = false;
};

// A question that the user answers with Yes, No or Cancel.
struct Question {
  std::string text;
  std::string caption;
  bool stayOnTop = false;
};
enum class Answer { kYes, kNo, kCancel };

// Captions that say what each answer of a question does, instead of Yes, No and Cancel; an
// empty one keeps the usual caption. Closing the question is still Cancel.
struct AnswerCaptions {
  std::string yes;
  std::string no;
  std::string cancel;
  // False: there is no Yes answer to give.
  bool yesOffered = true;
};

// A file the user is asked for: what the choice is for, which files are offered
// ("Description|*.ext"), the extension added to a name typed without one, the folder it starts
// in and, for a file to save, the name proposed. The choice is not added to the system's list
// of recent documents.
struct FileChoice {
  std::string title;
  std::string filter;
  std::string defaultExtension;
  std::filesystem::path startFolder;
  std::string proposedName;
  // Only programs are offered (executable files, and folders to look in); the filter's pattern
  // then matches any name, since programs carry no extension of their own.
  bool programsOnly = false;
};

// How a command asks the user something. The window answers with its modal dialogs and message
// boxes, tests from prepared answers; every call returns once the user has answered.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  virtual void Tell(const Notice& notice) = 0;
  // Closing the question without an answer counts as Cancel.
  virtual Answer Ask(const Question& question) = 0;
  // The same with answers captioned for what they do; by default the question is asked as it
  // is (a scripted answer does not read captions).
  virtual Answer AskWithCaptions(const Question& question, const AnswerCaptions& captions) {
    static_cast<void>(captions);
    return Ask(question);
  }
  // An existing file, or nothing when the user cancels.
  virtual std::optional<std::filesystem::path> ChooseFileToOpen(const FileChoice& choice) = 0;
  // A file to write, the user having agreed to replace it if it exists; nothing when cancelled.
  virtual std::optional<std::filesystem::path> ChooseFileToSave(const FileChoice& choice) = 0;
};

}  // namespace tesselink
