/*
 * Drives the Generate page from start to finish. Each test opens a moving-band project through the
 * fixture, queues an answer for the save dialog, clicks the generate button, then polls until the
 * button's caption returns to its idle text. The fixture's dialogs object records every save
 * dialog, error box and opened document, so the tests check both what was asked and which files
 * were left in the output folder. The cases are a full run, the WebP sheet choice, cancelling
 * mid-run, closing the window mid-run, an empty recording or cancelled dialog, and a write
 * failure.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "window_test_support.hpp"

namespace tesselink {
namespace {

// The five files a PNG run leaves beside the chosen page. The WebP test expects tour.webp where
// tour.png would be.
const char* const kOutputFiles[] = {"tour.html", "tour-AllInOnePage.html", "tour.js", "tour.png",
                                    "tesselink.js"};

// gtest builds a new fixture object for each TEST_F, so every test gets its own window and its own
// dialog records.
class GeneratePageTest : public ::testing::Test, public WindowFixture {
 protected:
  GeneratePage& Page() { return *form().TabGenerate; }
  // The caption is the only sign of idleness used here. During a run the same button reads Cancel,
  // so WaitUntil polls this until generation has finished or been cancelled.
  bool Idle() { return Find<QPushButton>(&Page(), "BitBtn1")->text() == "Generate HTML animation"; }

  // Opens a project of `frames` frames and chooses "tour.html" in an output folder.
  std::filesystem::path Prepare(int frames) {
    // The answer is queued before any click, so the next save dialog returns this path without
    // waiting for input. Its stem, tour, is the name every output file is built from.
    OpenProject(WriteProjectFile(MovingBandRecording(frames), folder / "tour.tln"));
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directories(out);
    dialogs.saveAnswers.push_back(out / "tour.html");
    return out;
  }
  // True when the folder holds anything at all. The cancel and close tests use it to show that no
  // partial output was written.
  bool AnyFileIn(const std::filesystem::path& out) {
    return std::filesystem::directory_iterator(out) != std::filesystem::directory_iterator();
  }
};

TEST_F(GeneratePageTest, GeneratesTheFiveFilesShowsTheEmbedTagAndOpensThePage) {
  TForm1& f = form();
  const std::filesystem::path out = Prepare(12);
  // Set so the test can check that the proposed file name follows this field.
  Find<QLineEdit>(f.TabGenerate, "Edit1")->setText("Sample project");

  // The click returns with the run already started. The dialog has been answered and the running
  // state is in place, and the lines below check both before any waiting.
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);

  ASSERT_EQ(dialogs.saveDialogs.size(), 1u);
  const FileChoice& dialog = dialogs.saveDialogs[0];
  EXPECT_EQ(dialog.title, "Save animation file as...");
  EXPECT_EQ(dialog.filter, "HTML web page|*.html;*.htm");
  EXPECT_EQ(dialog.defaultExtension, ".html");
  EXPECT_EQ(dialog.proposedName, "Sample project.html");
  EXPECT_NE(dialog.startFolder, ProgramFolder())
      << "the program's folder is read-only once installed";
  // After the dialog the title field takes the stem of the chosen file: tour, from tour.html.
  EXPECT_EQ(Find<QLineEdit>(&Page(), "Edit1")->text(), "tour");

  // Running: "Cancel" at the right, the progress bar beside it, the picture area in view, and
  // nothing that changes the recording can be used.
  EXPECT_EQ(Find<QPushButton>(&Page(), "BitBtn1")->text(), "Cancel");
  EXPECT_EQ(Find<QPushButton>(&Page(), "BitBtn1")->width(), 160);
  EXPECT_TRUE(Find<QProgressBar>(&Page(), "ProgressBar1")->isVisible());
  // The maximum equals the frame count passed to Prepare, 12 here, so the bar counts frames.
  EXPECT_EQ(Find<QProgressBar>(&Page(), "ProgressBar1")->maximum(), 12);
  EXPECT_EQ(Find<QProgressBar>(&Page(), "ProgressBar1")->format(),
            "Detecting and saving DIFFs, please wait...");
  EXPECT_FALSE(Find<QWidget>(&Page(), "Panel7")->isVisible());
  EXPECT_FALSE(Find<QPushButton>(f.Panel2, "BitBtn13")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(f.TabOpenSave, "BitBtn10")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(f.TabCapture, "BitBtn2")->isEnabled());
  EXPECT_FALSE(Find<QFrame>(f.TabEdit, "PanGauche")->isEnabled());

  // The current picture and the marker exist only while the run is going and are cleared at the
  // end. They are therefore sampled on every poll rather than checked afterwards.
  bool sawPicture = false;
  bool sawMarker = false;
  ASSERT_TRUE(WaitUntil([&] {
    sawPicture |= !Find<QLabel>(&Page(), "ImCurrent")->pixmap().isNull();
    sawMarker |= Find<OutlineShape>(&Page(), "MyShape1")->isVisible() &&
                 Find<OutlineShape>(&Page(), "MyShape1")->y() >= 0;
    return Idle();
  }));
  EXPECT_TRUE(sawPicture);
  EXPECT_TRUE(sawMarker);

  for (const char* name : kOutputFiles) EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
  EXPECT_TRUE(dialogs.errors.empty());
  ASSERT_EQ(dialogs.openedDocuments.size(), 1u);
  EXPECT_EQ(dialogs.openedDocuments[0], out / "tour.html");
  EXPECT_TRUE(Find<QLabel>(&Page(), "Label21")->isVisible());
  EXPECT_TRUE(Find<QLineEdit>(&Page(), "Edit2")->isVisible());
  // rfind with start position 0 can only match at index 0, so a result of 0 means the tag begins
  // with the script element.
  EXPECT_EQ(Find<QLineEdit>(&Page(), "Edit2")
                ->text()
                .toStdString()
                .rfind("<script id=\"Tesselink\" data-ref=\"", 0),
            0u);
  EXPECT_NE(Find<QLineEdit>(&Page(), "Edit2")->text().indexOf("data-js=\"tour.js?v="), -1);
  // The tag shown to the user must appear word for word inside the written page.
  const std::string page = tesselink::ReadFileText(out / "tour.html");
  EXPECT_NE(page.find(Find<QLineEdit>(&Page(), "Edit2")->text().toStdString()), std::string::npos);

  // Back to idle: the settings over the picture, the button filling its panel, markers hidden.
  EXPECT_TRUE(Find<QWidget>(&Page(), "Panel7")->isVisible());
  EXPECT_FALSE(Find<QProgressBar>(&Page(), "ProgressBar1")->isVisible());
  // When idle, the button spans its panel less 16 pixels of margin. While running it has the fixed
  // width of 160 checked earlier.
  EXPECT_EQ(Find<QPushButton>(&Page(), "BitBtn1")->width(),
            Find<QWidget>(&Page(), "Panel1")->width() - 16);
  EXPECT_FALSE(Find<OutlineShape>(&Page(), "MyShape1")->isVisible());
  EXPECT_TRUE(Find<QLabel>(&Page(), "ImCurrent")->pixmap().isNull());
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn13")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(f.TabCapture, "BitBtn2")->isEnabled());
  // The log begins with a TOTAL line and then an empty line, so a count above two means more lines
  // follow them.
  ASSERT_GT(Find<QListWidget>(&Page(), "LogBox")->count(), 2);
  EXPECT_TRUE(Find<QListWidget>(&Page(), "LogBox")->item(0)->text().startsWith("TOTAL: "));
  EXPECT_EQ(Find<QListWidget>(&Page(), "LogBox")->item(1)->text(), "");

  // The timing log keeps its totals over runs; the embed tag goes when a page is chosen.
  dialogs.saveAnswers.push_back(out / "tour.html");
  // A second run to the same page. The log must keep the first run's lines, so exactly two TOTAL
  // lines means one per run and nothing was cleared.
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  int totals = 0;
  for (int i = 0; i < Find<QListWidget>(&Page(), "LogBox")->count(); ++i) {
    totals += Find<QListWidget>(&Page(), "LogBox")->item(i)->text().startsWith("TOTAL: ");
  }
  EXPECT_EQ(totals, 2);
  // Clicking the Generate page button, even while already on that page, must hide the embed tag.
  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn5"), Qt::LeftButton);
  EXPECT_FALSE(Find<QLineEdit>(&Page(), "Edit2")->isVisible());
}

TEST_F(GeneratePageTest, WebpChoiceWritesAWebpSheetThatThePagesName) {
  const std::filesystem::path out = Prepare(6);
  // PNG is the default at index 0. Index 1 selects WebP.
  EXPECT_EQ(Find<QComboBox>(&Page(), "ComboBoxSheetFormat")->currentText(), "PNG (every browser)");
  Find<QComboBox>(&Page(), "ComboBoxSheetFormat")->setCurrentIndex(1);
  EXPECT_EQ(Find<QComboBox>(&Page(), "ComboBoxSheetFormat")->currentText(),
            "WebP (smaller; current browsers)");
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_FALSE(std::filesystem::exists(out / "tour.png"));
  const std::string sheet = tesselink::ReadFileText(out / "tour.webp");
  // A WebP file is a RIFF container, with RIFF in bytes 0 to 3 and WEBP in bytes 8 to 11. At least
  // 12 bytes are needed to check both.
  ASSERT_GT(sheet.size(), 12u);
  EXPECT_EQ(sheet.substr(0, 4), "RIFF");
  EXPECT_EQ(sheet.substr(8, 4), "WEBP");
  // Both the script and the single-file page must refer to the WebP sheet. The single-file page
  // carries it inline as a base64 data URI.
  EXPECT_NE(tesselink::ReadFileText(out / "tour.js").find("tour.webp"), std::string::npos);
  EXPECT_NE(tesselink::ReadFileText(out / "tour-AllInOnePage.html").find("data:image/webp;base64,"),
            std::string::npos);
}

TEST_F(GeneratePageTest, CancelDuringTheFrameLoopWritesNoFile) {
  // Sixty frames keep the frame loop busy long enough for the second click to land before the run
  // ends.
  const std::filesystem::path out = Prepare(60);
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);
  // While the run is going, the same button cancels it.
  ASSERT_EQ(Find<QPushButton>(&Page(), "BitBtn1")->text(), "Cancel");
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  EXPECT_FALSE(AnyFileIn(out));
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_TRUE(dialogs.openedDocuments.empty());
  EXPECT_TRUE(Find<QWidget>(&Page(), "Panel7")->isVisible());
  EXPECT_FALSE(Find<QLineEdit>(&Page(), "Edit2")->isVisible());
}

TEST_F(GeneratePageTest, ClosingTheWindowStopsTheRun) {
  const std::filesystem::path out = Prepare(60);
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);
  ASSERT_EQ(Find<QPushButton>(&Page(), "BitBtn1")->text(), "Cancel");
  // close() must stop the run before it returns. GenerationRunning is checked straight afterwards,
  // with no wait.
  EXPECT_TRUE(form().close());
  EXPECT_FALSE(Page().GenerationRunning());
  EXPECT_FALSE(AnyFileIn(out));
  EXPECT_TRUE(dialogs.openedDocuments.empty());
}

TEST_F(GeneratePageTest, NothingHappensForAnEmptyRecordingOrACancelledDialog) {
  // No project is open yet, so the click must return without asking for a file.
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"),
                    Qt::LeftButton);  // empty recording: not even a dialog
  EXPECT_TRUE(dialogs.saveDialogs.empty());
  OpenProject(WriteProjectFile(MovingBandRecording(2), folder / "tour.tln"));
  // With an empty title field and a cancelled dialog (nullopt answer), the proposal falls back to
  // Sample project, the field is filled again with it, and no run starts.
  Find<QLineEdit>(&Page(), "Edit1")->clear();
  dialogs.saveAnswers.push_back(std::nullopt);
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);
  ASSERT_EQ(dialogs.saveDialogs.size(), 1u);
  EXPECT_EQ(dialogs.saveDialogs[0].proposedName, "Sample project.html");
  EXPECT_EQ(Find<QLineEdit>(&Page(), "Edit1")->text(), "Sample project");
  EXPECT_TRUE(Idle());
}

TEST_F(GeneratePageTest, FailureGoesToTheErrorBox) {
  const std::filesystem::path out = Prepare(3);
  // Prepare queued a valid path. It is swapped for one inside a folder that does not exist, so
  // writing must fail and its message must name that folder.
  dialogs.saveAnswers.clear();
  dialogs.saveAnswers.push_back(out / "missing folder" / "tour.html");
  QTest::mouseClick(Find<QPushButton>(&Page(), "BitBtn1"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].first, "Tesselink");
  EXPECT_NE(dialogs.errors[0].second.find("missing folder"), std::string::npos)
      << dialogs.errors[0].second;
  EXPECT_TRUE(dialogs.openedDocuments.empty());
  EXPECT_FALSE(Find<QLineEdit>(&Page(), "Edit2")->isVisible());
}

}  // namespace
}  // namespace tesselink
