#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs.hpp"
#include "app/main_window.hpp"
#include "app/x11_window_desktop.hpp"
#include "model/recording.hpp"
#include "support/test_support.hpp"

namespace tesselink {

// Answers every dialog from a script and notes what was asked; a dialog that the script did
// not expect fails the test and is cancelled, so that no test ever waits on a modal window.
class ScriptedDialogs : public Dialogs {
 public:
  void Tell(const Notice& notice) override;
  Answer Ask(const Question& question) override;
  std::optional<std::filesystem::path> ChooseFileToOpen(const FileChoice& choice) override;
  std::optional<std::filesystem::path> ChooseFileToSave(const FileChoice& choice) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  bool OpenDocument(const std::filesystem::path& document) override;

  // The script.
  std::deque<std::optional<std::filesystem::path>> saveAnswers;
  std::deque<std::optional<std::filesystem::path>> openAnswers;
  std::deque<Answer> questionAnswers;
  bool documentsOpen = true;
  // Runs inside each message box, as the user reads it.
  std::function<void()> whileMessageShown;

  // What was asked.
  std::vector<FileChoice> saveDialogs;
  std::vector<FileChoice> openDialogs;
  std::vector<Notice> messages;
  std::vector<Question> questions;
  std::vector<std::pair<std::string, std::string>> errors;  // caption, text
  std::vector<std::filesystem::path> openedDocuments;
};

// A main window started from an executable called "tesselink" in a folder of its own, shown on
// the offscreen platform; it captures `desktop`, by default the platform's (none offscreen).
class WindowFixture {
 public:
  // `settings` keeps the user's choices across windows, as the configuration folder does across
  // runs; none keeps them for this window only.
  explicit WindowFixture(std::optional<CaptureDesktop> desktop = {}, bool demo = false,
                         SettingsStore* settings = nullptr);
  ~WindowFixture();

  ScriptedDialogs dialogs;
  tesselink::TempDir folder;
  TForm1& form() { return *form_; }
  // Where the dialogs start.
  std::filesystem::path ProgramFolder() const { return folder.Path() / "bin"; }
  // Where captures spool and interrupted recordings are found.
  std::filesystem::path SpoolFolder() const { return folder.Path() / "spool"; }

  // Opens the project file through the top bar's open button.
  void OpenProject(const std::filesystem::path& file);

 private:
  std::optional<WindowDesktop> platformDesktop_;
  std::unique_ptr<TForm1> form_;
};

// The control (or timer, or action) that carries the design name `name` under `root`, found as
// a person finds it on the screen; the pages keep their controls to themselves. One that is not
// there fails the test with its name instead of crashing it.
template <typename Control>
Control* Find(const QObject* root, const char* name) {
  auto* found = root->findChild<Control*>(QString::fromLatin1(name));
  if (found == nullptr) throw std::runtime_error(std::string("no control named ") + name);
  return found;
}

// A recording of `frames` frames in which a band moves across a 320 x 240 picture.
Recording MovingBandRecording(int frames);
// Writes the recording as a project file.
std::filesystem::path WriteProjectFile(const Recording& recording,
                                       const std::filesystem::path& file);

// Processes events until `done` holds; false when `milliseconds` pass first.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 60000);

// Where the tests leave pictures of the window for people to look at.
std::filesystem::path ArtifactFolder();

}  // namespace tesselink
