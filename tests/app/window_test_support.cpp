/*
 * Implements the window tests' helpers: ScriptedDialogs records each dialog request and pops its
 * reply from a queue for that kind of dialog, WindowFixture builds and shows a TForm1 wired to
 * those dialogs, and free functions make sample recordings and project files and poll the event
 * loop. A test queues answers before the click that triggers a dialog; a dialog with no queued
 * answer fails the test but still returns, so the window code keeps running.
 */
#include "window_test_support.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "model/png_codec.hpp"
#include "project/project_file.hpp"

namespace tesselink {
namespace {

// Pops the next scripted answer; an empty queue adds a non-fatal failure naming the dialog and
// returns nullopt, the same reply a script gives for a cancel.
template <typename T>
std::optional<T> Next(std::deque<std::optional<T>>& answers, const std::string& what) {
  if (answers.empty()) {
    ADD_FAILURE() << "Unexpected " << what;
    return std::nullopt;
  }
  std::optional<T> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<std::filesystem::path> ScriptedDialogs::ChooseFileToSave(const FileChoice& choice) {
  // Records the request before taking the answer, so an unexpected dialog still shows up in
  // saveDialogs.
  saveDialogs.push_back(choice);
  return Next(saveAnswers, "save dialog \"" + choice.title + "\"");
}

std::optional<std::filesystem::path> ScriptedDialogs::ChooseFileToOpen(const FileChoice& choice) {
  openDialogs.push_back(choice);
  return Next(openAnswers, "open dialog \"" + choice.title + "\"");
}

void ScriptedDialogs::Tell(const Notice& notice) {
  messages.push_back(notice);
  // Runs the hook while the message counts as shown, letting a test look at the window at that
  // moment.
  if (whileMessageShown) whileMessageShown();
}

Answer ScriptedDialogs::Ask(const Question& question) {
  questions.push_back(question);
  if (questionAnswers.empty()) {
    ADD_FAILURE() << "Unexpected question \"" << question.text << "\"";
    // Without a scripted answer the question is treated as cancelled.
    return Answer::kCancel;
  }
  const Answer answer = questionAnswers.front();
  questionAnswers.pop_front();
  return answer;
}

void ScriptedDialogs::ShowError(const std::string& caption, const std::string& text) {
  errors.emplace_back(caption, text);
}

bool ScriptedDialogs::OpenDocument(const std::filesystem::path& document) {
  openedDocuments.push_back(document);
  return documentsOpen;
}

WindowFixture::WindowFixture(std::optional<CaptureDesktop> desktop, bool demo,
                             SettingsStore* settings) {
  std::filesystem::create_directories(ProgramFolder());
  // With no desktop given, the platform's desktop is created and kept in platformDesktop_ for the
  // fixture's life, and its capture is passed to the form.
  if (!desktop) desktop = platformDesktop_.emplace().Capture();
  form_ =
      std::make_unique<TForm1>(dialogs, StartOptions{ProgramFolder() / "tesselink", demo,
                                                     std::move(*desktop), settings, SpoolFolder()});
  form_->show();
  // A window that is never exposed records a failure, but the fixture still goes on.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
}

WindowFixture::~WindowFixture() {
  // Destroys the form first, then processes pending events, so that events the form left queued
  // run while the fixture's other members, among them the temporary folder, still exist.
  form_.reset();
  QCoreApplication::processEvents();
}

void WindowFixture::OpenProject(const std::filesystem::path& file) {
  // Queues the file before clicking because the click asks for it at once; if the project is
  // modified, the save question needs its own queued answer.
  dialogs.openAnswers.push_back(file);
  QTest::mouseClick(Find<QPushButton>(form().Panel2, "BitBtn13"), Qt::LeftButton);
}

Recording MovingBandRecording(int frames) {
  Recording recording;
  for (int i = 0; i < frames; ++i) {
    PixelImage picture(320, 240);
    picture.Fill(Opaque(250, 250, 250));
    for (int y = 20; y < 220; ++y) {
      for (int x = 0; x < 320; ++x) {
        // Stripes 24 of every 64 columns, shifted 7 columns left per frame: frame 0 paints columns
        // 0–23, 64–87 and so on, frame 1 paints 0–16, 57–80 and so on, so each frame's picture
        // differs.
        if ((x + 7 * i) % 64 < 24) picture.SetPixel(x, y, Opaque(40, 90, 160));
      }
    }
    TScreenshot frame;
    frame.Im = PictureBytes(EncodePng(picture));
    frame.CurType = "Arrow";
    // The cursor moves 5 pixels right per frame, and every frame has a Dur of 160.
    frame.CurX = 10 + 5 * i;
    frame.CurY = 100;
    frame.Dur = 160;
    recording.Append(std::move(frame));
  }
  return recording;
}

std::filesystem::path WriteProjectFile(const Recording& recording,
                                       const std::filesystem::path& file) {
  SaveProjectFile(recording, file);
  return file;
}

// Polls done between short event-processing slices and 2 ms sleeps; the timeout is checked only
// after a failed poll, so a condition that already holds returns true even with zero milliseconds.
bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qSleep(2);
  }
  return true;
}

std::filesystem::path ArtifactFolder() {
  // The folder comes from the TESSELINK_APP_ARTIFACTS macro and is created on each call; an
  // existing folder is kept.
  const std::filesystem::path folder = TESSELINK_APP_ARTIFACTS;
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace tesselink
