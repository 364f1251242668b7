/*
 * Drives the main window's project open and save buttons through WindowFixture, with
 * ScriptedDialogs answering each file dialog and question from queues that a test fills before
 * clicking. Each test checks which dialogs were asked for, the messages shown, and the form's
 * state afterwards: frame count, modified flag, current page and name field. The progress panel's
 * visibility is sampled in a slot on the progress bar's valueChanged signal, so it is seen while
 * the load or save runs rather than after it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "project/project_file.hpp"
#include "window_test_support.hpp"

namespace tesselink {
namespace {

class ProjectButtonsTest : public ::testing::Test, public WindowFixture {};

TEST_F(ProjectButtonsTest, OpenShowsTheGeneratePageWithTheProjectsName) {
  TForm1& f = form();
  const auto file = WriteProjectFile(MovingBandRecording(4), folder / "Band tour.tln");
  // The progress panel stands in for the top bar while the file is decompressed.
  int panelShownForUpdates = 0;
  // Counts only updates where Panel3 is shown at top 16 while Panel2 is hidden; a count of zero
  // means the panel never took the bar's place during the load.
  QObject::connect(Find<QProgressBar>(f.Panel3, "ProgressBar3"), &QProgressBar::valueChanged, [&] {
    panelShownForUpdates +=
        f.Panel3->isVisible() && !f.Panel2->isVisible() && f.Panel3->geometry().top() == 16;
  });

  OpenProject(file);

  ASSERT_EQ(dialogs.openDialogs.size(), 1u);
  const FileChoice& dialog = dialogs.openDialogs[0];
  EXPECT_EQ(dialog.title, "Open a previously exported project");
  EXPECT_EQ(dialog.filter, "Project file|*.tln");
  EXPECT_EQ(dialog.defaultExtension, ".tln");
  EXPECT_NE(dialog.startFolder, ProgramFolder())
      << "the program's folder is read-only once installed";
  EXPECT_GT(panelShownForUpdates, 0);
  EXPECT_FALSE(f.Panel3->isVisible());
  EXPECT_TRUE(f.Panel2->isVisible());

  // The four frames came straight from the file, so they are not marked modified, and page index 2
  // is selected; Edit1 holds the file name without its .tln extension.
  EXPECT_EQ(f.State.Frames.Count(), 4u);
  EXPECT_FALSE(f.State.Frames.Modified());
  EXPECT_EQ(f.PageControl1->currentIndex(), 2);
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn5")->font().bold());
  EXPECT_FALSE(Find<QPushButton>(f.Panel2, "BitBtn3")->font().bold());
  EXPECT_EQ(Find<QLineEdit>(f.TabGenerate, "Edit1")->text(), "Band tour");
  EXPECT_EQ(f.Session().SelectedFrame(), -1);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ProjectButtonsTest, SaveWritesTheProjectAndSaysSo) {
  TForm1& f = form();
  OpenProject(WriteProjectFile(MovingBandRecording(3), folder / "band.tln"));
  // Marks the project modified so that the later check that saving clears the flag has something
  // to prove.
  f.State.Frames.SetModified(true);
  const auto target = folder / "renamed.tln";
  dialogs.saveAnswers.push_back(target);
  bool panelInPlaceOfTheBar = false;
  QObject::connect(Find<QProgressBar>(f.Panel3, "ProgressBar3"), &QProgressBar::valueChanged, [&] {
    panelInPlaceOfTheBar |= f.Panel3->isVisible() && !f.Panel2->isVisible();
  });

  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn14"), Qt::LeftButton);

  ASSERT_EQ(dialogs.saveDialogs.size(), 1u);
  const FileChoice& dialog = dialogs.saveDialogs[0];
  EXPECT_EQ(dialog.title, "Save project file as...");
  EXPECT_EQ(dialog.filter, "Project files|*.tln");
  EXPECT_EQ(dialog.defaultExtension, ".tln");
  // The proposed name is the opened file's name, band.tln, while the scripted answer saves under
  // renamed.tln, which the message then names.
  EXPECT_EQ(dialog.proposedName, "band.tln");
  EXPECT_NE(dialog.startFolder, ProgramFolder())
      << "the program's folder is read-only once installed";
  EXPECT_TRUE(panelInPlaceOfTheBar);
  EXPECT_FALSE(f.Panel3->isVisible());

  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "\"renamed.tln\" has been successfully saved!");
  EXPECT_EQ(dialogs.messages[0].caption, "Tesselink");
  EXPECT_EQ(dialogs.messages[0].severity, Severity::kInformation);
  EXPECT_FALSE(f.State.Frames.Modified());
  EXPECT_EQ(OpenProjectFile(target).Count(), 3u);

  // The OpenSave page's buttons run the same commands.
  dialogs.saveAnswers.push_back(std::nullopt);
  // Null answers cancel both dialogs; only the growing counts of dialogs asked for show that each
  // button reached its command.
  QTest::mouseClick(Find<QPushButton>(f.TabOpenSave, "BitBtn11"), Qt::LeftButton);
  dialogs.openAnswers.push_back(std::nullopt);
  QTest::mouseClick(Find<QPushButton>(f.TabOpenSave, "BitBtn10"), Qt::LeftButton);
  EXPECT_EQ(dialogs.saveDialogs.size(), 2u);
  EXPECT_EQ(dialogs.openDialogs.size(), 2u);
}

TEST_F(ProjectButtonsTest, OpenAsksToSaveUnsavedChangesFirst) {
  TForm1& f = form();
  f.State.Frames = MovingBandRecording(2);
  f.State.Frames.SetModified(true);
  // Cancel at the save question stops before any open dialog and leaves the two frames in place.
  dialogs.questionAnswers.push_back(Answer::kCancel);
  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn13"), Qt::LeftButton);
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(dialogs.openDialogs.empty());
  EXPECT_EQ(f.State.Frames.Count(), 2u);

  // No at the question skips saving: no save dialog is asked for, and the file's five frames
  // replace the two.
  dialogs.questionAnswers.push_back(Answer::kNo);
  OpenProject(WriteProjectFile(MovingBandRecording(5), folder / "five.tln"));
  EXPECT_TRUE(dialogs.saveDialogs.empty());
  EXPECT_EQ(f.State.Frames.Count(), 5u);
}

TEST_F(ProjectButtonsTest, DamagedOrUnreadableFilesAreReportedAndChangeNothing) {
  TForm1& f = form();
  OpenProject(WriteProjectFile(MovingBandRecording(2), folder / "good.tln"));
  // A four-byte file whose import fails; its length is passed because the bytes include zeros that
  // would end a C string.
  tesselink::WriteFileText(folder / "cut.tln", std::string("\x5d\x00\x00\x80", 4));
  OpenProject(folder / "cut.tln");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // rfind from position 0 checks only that the text starts with this prefix.
  EXPECT_EQ(dialogs.messages[0].text.rfind("Sorry, an error occurred during project import:\r", 0),
            0u)
      << dialogs.messages[0].text;
  EXPECT_EQ(dialogs.messages[0].caption, "Tesselink");
  // The failed import keeps the earlier project's two frames and name, and puts the panels back as
  // they were.
  EXPECT_EQ(f.State.Frames.Count(), 2u);
  EXPECT_EQ(Find<QLineEdit>(f.TabGenerate, "Edit1")->text(), "good");
  EXPECT_FALSE(f.Panel3->isVisible());
  EXPECT_TRUE(f.Panel2->isVisible());
}

}  // namespace
}  // namespace tesselink
