/*
 * Tests ProjectCommands' export, import and save-before-continuing flows against FakeWindow, which
 * serves as the dialogs, the progress sink and the window state at once. Each test queues the
 * paths or the answer the fake should give, calls ExportProject, ImportProject or
 * MaybeSaveProject, then checks what the fake noted: dialogs, messages, questions, reset events
 * and progress. It also checks the recording's frames, its modified flag and the files on disk.
 * The fixture points FolderMemory at temporary home and program folders, so the start folder a
 * dialog proposes can be checked.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "editor/project_commands.hpp"
#include "project/project_file.hpp"
#include "project/project_test_data.hpp"
#include "spool/spool_lease.hpp"

namespace tesselink {
namespace {

// Plays the main window: answers dialogs and questions from queues and notes what happens.
class FakeWindow : public UserDialogs, public ProgressSink, public ProjectWindowState {
 public:
  // Notes each save dialog, then answers with the next queued path; an empty queue answers
  // nullopt, which the commands treat as a cancelled dialog.
  std::optional<std::filesystem::path> ChooseFileToSave(const FileChoice& c) override {
    saveDialogs.push_back(c);
    return Next(saveAnswers);
  }
  std::optional<std::filesystem::path> ChooseFileToOpen(const FileChoice& c) override {
    openDialogs.push_back(c);
    return Next(openAnswers);
  }
  void Tell(const Notice& n) override { messages.push_back(n); }
  // Every question gets the same questionAnswer, which is kCancel unless a test sets it.
  Answer Ask(const Question& q) override {
    questions.push_back(q);
    return questionAnswer;
  }
  std::string AnimationTitle() const override { return title; }
  void SetAnimationTitle(const std::string& t) override { title = t; }
  // The hooks carry the fixture's spool pointer, so a reset made through them can release that
  // spool; the two lambdas append to events, letting tests check their order against "enable" and
  // "generate page".
  ResetHooks RecordingResetHooks() override {
    ResetHooks hooks;
    hooks.clearEditorViews = [this] { events.push_back("clear views"); };
    hooks.disableRecordingCommands = [this] { events.push_back("disable"); };
    hooks.spool = spool;
    return hooks;
  }
  void EnableRecordingCommands() override { events.push_back("enable"); }
  void GoToGeneration() override { events.push_back("generate page"); }
  // A step back counts only while the maximum is unchanged, so a new run with another maximum may
  // start at zero: (5,10) then (3,10) sets progressWentBack, but (5,10) then (0,20) does not.
  void ReportProgress(std::uint64_t position, std::uint64_t maximum) override {
    progressShown = true;
    if (position < lastPosition && maximum == lastMaximum) progressWentBack = true;
    lastPosition = position;
    lastMaximum = maximum;
  }
  // Tests expect progressShown to be false after each command, meaning the panel was closed.
  void EndProgress() override { progressShown = false; }

  std::deque<std::optional<std::filesystem::path>> saveAnswers;
  std::deque<std::optional<std::filesystem::path>> openAnswers;
  Answer questionAnswer = Answer::kCancel;
  std::string title = "Sample project";
  RecordingSpool* spool = nullptr;

  std::vector<FileChoice> saveDialogs;
  std::vector<FileChoice> openDialogs;
  std::vector<Notice> messages;
  std::vector<Question> questions;
  std::vector<std::string> events;
  bool progressShown = false;
  bool progressWentBack = false;
  std::uint64_t lastPosition = 0;
  std::uint64_t lastMaximum = 0;

 private:
  // Answers are used in the order they were queued, oldest first.
  static std::optional<std::filesystem::path> Next(
      std::deque<std::optional<std::filesystem::path>>& answers) {
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class ProjectCommandsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, not initializer order: the TempDirs and store_ exist
  // before folders_ takes their paths, and commands_ comes last, holding recording_, window_ and
  // folders_.
  ProjectCommandsTest()
      : recording_(SampleRecording()),
        folders_(store_, UserFolders{home_.Path(), {}, programFolder_.Path()}),
        commands_(recording_, window_, window_, window_, {"tesselink", &folders_}) {}

  // Without frame 0, the saved project is one frame shorter than SampleRecording, so an import can
  // be told from the loaded recording by count or by frames.
  std::filesystem::path SavedProject(const std::string& name) {
    Recording other = SampleRecording();
    other.DeleteFrame(0);
    const auto file = files_ / name;
    SaveProjectFile(other, file);
    return file;
  }

  TempDir programFolder_;
  TempDir home_;
  TempDir files_;
  FakeWindow window_;
  Recording recording_;
  MemorySettings store_;
  FolderMemory folders_;
  ProjectCommands commands_;
};

// An empty title still proposes the sample name, and saving as demo.tln renames the window to the
// file's stem, "demo".
TEST_F(ProjectCommandsTest, ExportProposesTheTitleAndRenamesTheSampleTitle) {
  window_.title = "";
  recording_.SetModified(true);
  window_.saveAnswers.push_back(files_ / "demo.tln");
  commands_.ExportProject();

  ASSERT_EQ(window_.saveDialogs.size(), 1u);
  const FileChoice& dialog = window_.saveDialogs[0];
  EXPECT_EQ(dialog.proposedName, "Sample project.tln");
  EXPECT_EQ(dialog.title, "Save project file as...");
  EXPECT_EQ(dialog.filter, "Project files|*.tln");
  EXPECT_EQ(dialog.defaultExtension, ".tln");
  // The start folder is the home folder given to FolderMemory, not programFolder_.
  EXPECT_EQ(dialog.startFolder, home_.Path()) << "never the program's folder";

  EXPECT_EQ(window_.title, "demo");
  EXPECT_FALSE(recording_.Modified());
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].text, "\"demo.tln\" has been successfully saved!");
  EXPECT_EQ(window_.messages[0].caption, "tesselink");
  EXPECT_EQ(window_.messages[0].severity, Severity::kInformation);
  EXPECT_FALSE(window_.messages[0].stayOnTop);
  EXPECT_FALSE(window_.progressShown) << "the progress panel is hidden again";
  EXPECT_FALSE(window_.progressWentBack);
  // Reading the file back checks that the export round-trips every frame.
  EXPECT_EQ(OpenProjectFile(files_ / "demo.tln").Frames(), recording_.Frames());
}

// A title other than the sample's stays, even when the file is given another name.
TEST_F(ProjectCommandsTest, ExportKeepsAnyOtherTitle) {
  window_.title = "My tutorial";
  window_.saveAnswers.push_back(files_ / "other name.tln");
  commands_.ExportProject();
  EXPECT_EQ(window_.saveDialogs.at(0).proposedName, "My tutorial.tln");
  EXPECT_EQ(window_.title, "My tutorial");
  EXPECT_TRUE(std::filesystem::exists(files_ / "other name.tln"));
}

// A frame typed Undef with no cursor picture is written as Arrow, and the frame in memory changes
// too, so the recording and the file stay equal.
TEST_F(ProjectCommandsTest, CursorThatCannotBeStoredBecomesArrowInTheRecordingToo) {
  TScreenshot withoutPicture = MakeFrame(ShadePng(1), "Undef", 3, 4);
  withoutPicture.CurPic.reset();
  Recording recording;
  recording.Append(withoutPicture);
  recording.Append(MakeFrame(ShadePng(2), "Undef", 5, 6));
  recording.SetModified(true);
  // A separate ProjectCommands is needed because the fixture's is bound to recording_.
  ProjectCommands commands(recording, window_, window_, window_, {"tesselink", &folders_});
  window_.saveAnswers.push_back(files_ / "arrow.tln");
  commands.ExportProject();

  EXPECT_EQ(recording[0].CurType, "Arrow");
  EXPECT_FALSE(recording[0].CurPic.has_value());
  EXPECT_EQ(recording[1].CurType, "Undef") << "its picture was stored";
  EXPECT_FALSE(recording.Modified());
  EXPECT_EQ(OpenProjectFile(files_ / "arrow.tln").Frames(), recording.Frames());
}

// No save answer is queued, so the dialog returns nullopt.
TEST_F(ProjectCommandsTest, CancelledExportDoesNothing) {
  recording_.SetModified(true);
  commands_.ExportProject();
  EXPECT_EQ(window_.saveDialogs.size(), 1u);
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_TRUE(recording_.Modified());
  EXPECT_EQ(window_.title, "Sample project");
}

TEST_F(ProjectCommandsTest, FailedExportReportsAndKeepsModified) {
  recording_.SetModified(true);
  WriteFileText(files_ / "keep.tln", "older project");
  // The read-only file makes the write fail; reading it afterwards shows that the failed export
  // left the earlier contents in place.
  std::filesystem::permissions(files_ / "keep.tln", std::filesystem::perms::owner_read);
  window_.saveAnswers.push_back(files_ / "keep.tln");
  commands_.ExportProject();
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].text, "Sorry, an error occurred during project export.");
  EXPECT_EQ(window_.messages[0].caption, "tesselink");
  EXPECT_TRUE(recording_.Modified());
  EXPECT_EQ(ReadFileText(files_ / "keep.tln"), "older project");
}

// The spool that the recording lives in goes once the recording is saved, emptied or replaced,
// and stays whenever the recording is still the only copy.
TEST_F(ProjectCommandsTest, TheSpoolGoesOnlyOnceTheRecordingIsSavedEmptiedOrReplaced) {
  const TempDir spoolFolder;
  RecordingSpool spool;
  window_.spool = &spool;
  // Passing &spool lets the commands release the spool once a save or import succeeds.
  ProjectCommands commands(recording_, window_, window_, window_, {"tesselink", &folders_, &spool});
  const std::filesystem::path lesson = SavedProject("lesson.tln");
  WriteFileText(files_ / "cut.tln", "not a project");
  WriteFileText(files_ / "locked.tln", "older project");
  std::filesystem::permissions(files_ / "locked.tln", std::filesystem::perms::owner_read);
  // The cases share recording_ and spool and run in order; removed says whether the journal, the
  // pictures file and the held lease should be gone after act.
  const struct {
    const char* what;
    std::function<void()> act;
    bool removed;
  } cases[] = {
      {"save cancelled", [&] { commands.ExportProject(); }, false},
      {"save failed",
       [&] {
         window_.saveAnswers.push_back(files_ / "locked.tln");
         commands.ExportProject();
       },
       false},
      {"open cancelled", [&] { commands.ImportProject(); }, false},
      {"open of a damaged file",
       [&] {
         window_.openAnswers.push_back(files_ / "cut.tln");
         commands.ImportProject();
       },
       false},
      {"saved",
       [&] {
         window_.saveAnswers.push_back(files_ / "saved.tln");
         commands.ExportProject();
       },
       true},
      {"replaced by an opened project",
       [&] {
         window_.openAnswers.push_back(lesson);
         commands.ImportProject();
       },
       true},
      {"emptied", [&] { ResetRecording(recording_, window_.RecordingResetHooks()); }, true},
  };
  std::filesystem::path before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case keeps a fresh lease; Keep takes it over, and the files of the lease kept in the
    // case before must then be gone.
    SpoolLease lease = SpoolLease::Create(spoolFolder.Path(), 1);
    const std::filesystem::path journal = lease.JournalPath();
    const std::filesystem::path pictures = lease.PicturesPath();
    spool.Keep(std::move(lease));
    // A recording replaced by another capture or recovery takes its spool along.
    if (!before.empty()) {
      EXPECT_FALSE(std::filesystem::exists(before));
    }
    c.act();
    EXPECT_EQ(std::filesystem::exists(journal), !c.removed);
    EXPECT_EQ(std::filesystem::exists(pictures), !c.removed);
    EXPECT_EQ(spool.Held(), !c.removed);
    // Remembered so the next case can check that this journal was removed when its lease was
    // replaced.
    before = journal;
  }
}

TEST_F(ProjectCommandsTest, ImportReplacesTheRecordingAndShowsGenerate) {
  const auto file = SavedProject("lesson.tln");
  window_.openAnswers.push_back(file);
  commands_.ImportProject();

  EXPECT_TRUE(window_.questions.empty()) << "nothing was unsaved";
  ASSERT_EQ(window_.openDialogs.size(), 1u);
  const FileChoice& dialog = window_.openDialogs[0];
  EXPECT_EQ(dialog.title, "Open a previously exported project");
  EXPECT_EQ(dialog.filter, "Project file|*.tln");
  EXPECT_EQ(dialog.defaultExtension, ".tln");
  EXPECT_EQ(dialog.startFolder, home_.Path());
  // A cancelled second import shows that the open dialog now starts in the folder of the file
  // opened last.
  window_.openAnswers.push_back(std::nullopt);
  commands_.ImportProject();
  EXPECT_EQ(window_.openDialogs.back().startFolder, files_.Path()) << "where the last one was";

  Recording expected = SampleRecording();
  expected.DeleteFrame(0);
  EXPECT_EQ(recording_.Frames(), expected.Frames());
  // The reset clears views and disables recording commands before the load; afterwards commands
  // are enabled and the generation page is shown.
  EXPECT_EQ(window_.events,
            (std::vector<std::string>{"clear views", "disable", "enable", "generate page"}));
  EXPECT_EQ(window_.title, "lesson");
  EXPECT_FALSE(recording_.Modified());
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_FALSE(window_.progressShown);
  // The imported recording is unmodified, so MaybeSaveProject goes on without asking.
  EXPECT_TRUE(commands_.MaybeSaveProject());
  EXPECT_TRUE(window_.questions.empty());
}

TEST_F(ProjectCommandsTest, EmptyProjectImportsAsAnEmptyRecording) {
  Recording empty;
  SaveProjectFile(empty, files_ / "empty.tln");
  window_.openAnswers.push_back(files_ / "empty.tln");
  commands_.ImportProject();
  EXPECT_TRUE(recording_.Empty());
  EXPECT_EQ(window_.events.back(), "generate page");
  // Even an empty project enables the recording commands exactly once and ends on the generation
  // page.
  EXPECT_EQ(std::count(window_.events.begin(), window_.events.end(), "enable"), 1);
}

TEST_F(ProjectCommandsTest, FailedImportLeavesTheRecordingAsItWas) {
  const Bytes good = ReadFileBytes(SavedProject("good.tln"));
  // A truncated copy of a valid project makes reading fail partway through.
  WriteFileBytes(files_ / "cut.tln", Bytes(good.begin(), good.begin() + 40));
  const std::vector<TScreenshot> before = recording_.Frames();
  recording_.SetModified(true);
  // The recording is modified, so the save question comes first; kNo lets the import go on without
  // an export.
  window_.questionAnswer = Answer::kNo;
  window_.openAnswers.push_back(files_ / "cut.tln");
  commands_.ImportProject();

  ASSERT_EQ(window_.messages.size(), 1u);
  // The reader's error text follows the fixed message after a \r.
  EXPECT_EQ(window_.messages[0].text,
            "Sorry, an error occurred during project import:\rStream read error");
  EXPECT_EQ(window_.messages[0].caption, "tesselink");
  EXPECT_EQ(window_.messages[0].severity, Severity::kInformation);
  EXPECT_EQ(recording_.Frames(), before);
  EXPECT_TRUE(window_.events.empty()) << "no reset, no page change";
  EXPECT_EQ(window_.title, "Sample project");
  EXPECT_FALSE(window_.progressShown);
}

TEST_F(ProjectCommandsTest, DamagedArchiveHasItsOwnMessage) {
  // A project file whose archive has local headers but no central directory.
  const Bytes archive = DecompressProjectFile(SavedProject("good.tln")).ToVector();
  // Cutting the decompressed archive and compressing it again keeps the outer layer readable, so
  // only the archive inside is damaged.
  const Bytes cut(archive.begin(), archive.begin() + 200);
  CompressProjectFile(cut, files_ / "broken.tln");
  window_.openAnswers.push_back(files_ / "broken.tln");
  commands_.ImportProject();
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].text, "Error: project file (broken.tln) seems to be corrupted.");
  // This message uses its own caption, "Tesselink", and stays on top, unlike the export and import
  // errors captioned with the name given to the commands.
  EXPECT_EQ(window_.messages[0].caption, "Tesselink");
  EXPECT_EQ(window_.messages[0].severity, Severity::kWarning);
  EXPECT_TRUE(window_.messages[0].stayOnTop);
  EXPECT_EQ(recording_.Count(), SampleRecording().Count());
}

TEST_F(ProjectCommandsTest, SaveQuestionBeforeImport) {
  const auto file = SavedProject("lesson.tln");
  recording_.SetModified(true);

  // Cancel: nothing happens at all.
  window_.questionAnswer = Answer::kCancel;
  window_.openAnswers.push_back(file);
  commands_.ImportProject();
  // The question comes before the open dialog, so Cancel ends the import before any dialog
  // appears.
  ASSERT_EQ(window_.questions.size(), 1u);
  EXPECT_EQ(window_.questions[0].text, "Do you want to save your project before continuing?");
  EXPECT_EQ(window_.questions[0].caption, "Tesselink");
  EXPECT_TRUE(window_.questions[0].stayOnTop);
  EXPECT_TRUE(window_.openDialogs.empty());
  EXPECT_EQ(recording_.Count(), SampleRecording().Count());
  EXPECT_TRUE(recording_.Modified());

  // No: imports without exporting.
  window_.questionAnswer = Answer::kNo;
  // The path queued before is still waiting, since the cancelled import never took it.
  commands_.ImportProject();
  EXPECT_TRUE(window_.saveDialogs.empty());
  // One frame fewer, because SavedProject dropped frame 0.
  EXPECT_EQ(recording_.Count(), SampleRecording().Count() - 1);
}

// Yes goes on only once the recording is saved: a cancelled or failed save keeps it, and the
// step that asked (a new capture, an import, closing) does not happen.
TEST_F(ProjectCommandsTest, YesGoesOnOnlyOnceTheRecordingIsSaved) {
  recording_.SetModified(true);
  window_.questionAnswer = Answer::kYes;
  // No path is queued, so the export dialog returns nullopt.
  EXPECT_FALSE(commands_.MaybeSaveProject()) << "the export dialog was cancelled";
  EXPECT_EQ(window_.saveDialogs.size(), 1u);
  EXPECT_TRUE(recording_.Modified());

  // A folder at the chosen path makes the write fail.
  std::filesystem::create_directory(files_ / "a folder.tln");
  window_.saveAnswers.push_back(files_ / "a folder.tln");
  EXPECT_FALSE(commands_.MaybeSaveProject()) << "the export failed";
  EXPECT_TRUE(recording_.Modified());
  EXPECT_EQ(recording_.Count(), SampleRecording().Count());

  window_.saveAnswers.push_back(files_ / "saved.tln");
  EXPECT_TRUE(commands_.MaybeSaveProject());
  EXPECT_TRUE(std::filesystem::exists(files_ / "saved.tln"));
  EXPECT_FALSE(recording_.Modified());
  EXPECT_TRUE(commands_.MaybeSaveProject());
  // Three questions from the three calls made while modified; the fourth call, after the save
  // cleared the flag, asks nothing.
  EXPECT_EQ(window_.questions.size(), 3u) << "no question once saved";
}

}  // namespace
}  // namespace tesselink
