/*
 * Tests the main window's top bar, page switching, the commands that depend on the recording, the
 * routing of keys, opening projects, closing, recovery and restart. WindowFixture answers the
 * dialogs from queued answers and records each request, so every test checks both the window's
 * state and what it asked. MainWindowTest gives each test one fresh fixture. The close, recovery,
 * restart and lifetime tests build their own fixtures because they need one window per answer, a
 * settings store shared by two windows, or a look at what remains once the fixture is gone.
 * RecordingCommands folds three enabled states into one string, so each transition is checked with
 * a single comparison.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <stdexcept>

#include "model/png_codec.hpp"
#include "spool/spool_writer.hpp"
#include "window_test_support.hpp"

namespace tesselink {
namespace {

class MainWindowTest : public ::testing::Test, public WindowFixture {};

// The four buttons that switch pages. The bold check compares each one against the button just
// clicked.
std::vector<QPushButton*> PageButtons(TForm1& form) {
  return {Find<QPushButton>(form.Panel2, "BitBtn9"), Find<QPushButton>(form.Panel2, "BitBtn3"),
          Find<QPushButton>(form.Panel2, "BitBtn4"), Find<QPushButton>(form.Panel2, "BitBtn5")};
}

// Which of the "Edit", "Generate" and save-project buttons are enabled, as "EGS" with "-" for off.
std::string RecordingCommands(TForm1& form) {
  // At start-up all three are off and the result is "---". After EnableRecordingCommands it is
  // "EGS".
  std::string state;
  state += Find<QPushButton>(form.Panel2, "BitBtn4")->isEnabled() ? 'E' : '-';
  state += Find<QPushButton>(form.Panel2, "BitBtn5")->isEnabled() ? 'G' : '-';
  state += Find<QPushButton>(form.Panel2, "BitBtn14")->isEnabled() ? 'S' : '-';
  return state;
}

TEST_F(MainWindowTest, StartsOnTheCapturePageWithTheDefaults) {
  TForm1& f = form();
  EXPECT_EQ(f.windowTitle(), "Tesselink");
  EXPECT_EQ(f.State.AppTitle, "tesselink");
  EXPECT_EQ(f.State.ProgramFolder, ProgramFolder());
  // The size equals the minimum size, so the window opens at the smallest size it allows.
  EXPECT_EQ(f.size(), QSize(680, 536));
  EXPECT_EQ(f.minimumSize(), QSize(680, 536));
  EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::white));
  // Either family is accepted, because the family QFontInfo resolves depends on the fonts
  // installed on the machine.
  EXPECT_EQ(QFontInfo(f.font()).pixelSize(), 13);
  EXPECT_TRUE(QFontInfo(f.font()).family() == "Liberation Sans" ||
              QFontInfo(f.font()).family() == "Arial")
      << QFontInfo(f.font()).family().toStdString();

  EXPECT_EQ(f.PageControl1->currentIndex(), 0);
  EXPECT_EQ(f.PageControl1->count(), 4);
  EXPECT_EQ(RecordingCommands(f), "---");
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn13")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn3")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn8")->isEnabled());
  // This page button exists but stays hidden. A later test still reaches its page by calling
  // BitBtn3Click with it.
  EXPECT_FALSE(Find<QPushButton>(f.Panel2, "BitBtn9")->isVisible());
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn3")->font().bold());
  EXPECT_FALSE(f.Panel3->isVisible());
  // 46 is the 8-pixel top margin, plus the 30-pixel button height, plus 8 below.
  EXPECT_EQ(f.Panel2->height(), 46);

  // The top bar's buttons: order, sizes and captions.
  const std::vector<std::pair<QPushButton*, QSize>> bar = {
      {Find<QPushButton>(f.Panel2, "BitBtn13"), {36, 30}},
      {Find<QPushButton>(f.Panel2, "BitBtn14"), {36, 30}},
      {Find<QPushButton>(f.Panel2, "BitBtn3"), {95, 30}},
      {Find<QPushButton>(f.Panel2, "BitBtn4"), {72, 30}},
      {Find<QPushButton>(f.Panel2, "BitBtn5"), {104, 30}}};
  // Each button must sit strictly right of the one before, which checks the order from left to
  // right. Starting at 0 also requires the first button to lie past x 0, and it is placed at 8
  // below.
  int left = 0;
  for (const auto& [button, size] : bar) {
    EXPECT_EQ(button->size(), size) << button->text().toStdString();
    EXPECT_GT(button->x(), left);
    left = button->x();
  }
  EXPECT_EQ(Find<QPushButton>(f.Panel2, "BitBtn8")->size(), QSize(78, 30));
  // width minus 1 is the panel's last pixel column and geometry().right() is the button's last
  // column, so the difference is the right margin: 8, like the top and left margins.
  EXPECT_EQ(f.Panel2->width() - 1 - Find<QPushButton>(f.Panel2, "BitBtn8")->geometry().right(), 8);
  EXPECT_EQ(Find<QPushButton>(f.Panel2, "BitBtn13")->geometry().top(), 8);
  EXPECT_EQ(Find<QPushButton>(f.Panel2, "BitBtn13")->geometry().left(), 8);
  EXPECT_EQ(Find<QPushButton>(f.Panel2, "BitBtn8")->text(), "Exit");

  // Start-up values of the pages.
  const QStringList cursorTypes = {"Arrow", "Select", "Busy",    "Cross", "Up",
                                   "NWSE",  "NESW",   "EW",      "NS",    "Move",
                                   "Ko",    "Link",   "Working", "Help",  "Undef"};
  // The cursor-type list lives in the Edit page's left panel, so it is looked up inside PanGauche.
  const QComboBox* cursorTypeList =
      Find<QComboBox>(Find<QFrame>(f.TabEdit, "PanGauche"), "ComboBox5");
  ASSERT_EQ(cursorTypeList->count(), cursorTypes.size());
  for (int i = 0; i < cursorTypes.size(); ++i) {
    EXPECT_EQ(cursorTypeList->itemText(i), cursorTypes[i]);
  }
  EXPECT_EQ(Find<QSlider>(f.TabGenerate, "TrackBar2")->minimum(), 0);
  // The speed slider has 14 steps, 0 to 13, and starts at 6, which reads 1.0x. The next test
  // checks that the ends read 0.4x and 3.0x.
  EXPECT_EQ(Find<QSlider>(f.TabGenerate, "TrackBar2")->maximum(), 13);
  EXPECT_EQ(Find<QSlider>(f.TabGenerate, "TrackBar2")->value(), 6);
  EXPECT_EQ(Find<QLabel>(f.TabGenerate, "Label18")->text(), "1.0x");
  EXPECT_EQ(Find<QSlider>(f.TabGenerate, "TrackBar1")->maximum(), 10);
  EXPECT_EQ(Find<QSlider>(f.TabGenerate, "TrackBar1")->value(), 8);
  EXPECT_EQ(Find<QLineEdit>(f.TabGenerate, "Edit1")->text(), "Sample project");
  EXPECT_TRUE(Find<QCheckBox>(f.TabGenerate, "CheckBox7")->isChecked());
  EXPECT_EQ(Find<QPushButton>(f.TabGenerate, "BitBtn1")->text(), "Generate HTML animation");
  EXPECT_EQ(Find<QLabel>(f.TabOpenSave, "Label13")->text(), "Welcome to Tesselink");
  EXPECT_EQ(Find<QComboBox>(f.TabCapture, "ComboBox1")->currentText(), "Escape");
  EXPECT_EQ(Find<QComboBox>(f.TabCapture, "ComboBox3")->currentText(), "F9");
  EXPECT_EQ(Find<QComboBox>(f.TabCapture, "ComboBox2")->currentText(), "Active window");
  EXPECT_TRUE(Find<QRadioButton>(f.TabCapture, "RadioButton2")->isChecked());
  EXPECT_EQ(Find<QSpinBox>(f.TabCapture, "SpinEdit1")->value(), 160);
  EXPECT_EQ(Find<QPushButton>(f.TabCapture, "BitBtn2")->text(), "Start capture");
  // The work folder exists as soon as the window does. A later test checks that it goes away with
  // the window.
  EXPECT_TRUE(std::filesystem::is_directory(f.State.WorkFolder));
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MainWindowTest, SpeedSliderNamesTheChosenSpeed) {
  Find<QSlider>(form().TabGenerate, "TrackBar2")->setValue(0);
  EXPECT_EQ(Find<QLabel>(form().TabGenerate, "Label18")->text(), "0.4x");
  Find<QSlider>(form().TabGenerate, "TrackBar2")->setValue(13);
  EXPECT_EQ(Find<QLabel>(form().TabGenerate, "Label18")->text(), "3.0x");
}

TEST_F(MainWindowTest, PageButtonsShowTheirPageInBoldAndHideTheEmbedTag) {
  TForm1& f = form();
  // Enabled first, so that the Edit and Generate buttons respond to the clicks.
  f.EnableRecordingCommands();
  struct Step {
    QPushButton* button;
    int page;
  };
  // Generate is both the first and last step, so it is left for other pages and then returned to.
  // The tag must be hidden on both visits.
  const Step steps[] = {{Find<QPushButton>(f.Panel2, "BitBtn5"), 2},
                        {Find<QPushButton>(f.Panel2, "BitBtn4"), 1},
                        {Find<QPushButton>(f.Panel2, "BitBtn3"), 0},
                        {Find<QPushButton>(f.Panel2, "BitBtn5"), 2}};
  for (const Step& step : steps) {
    // The embed tag is forced visible before every click, so each page switch must hide it again
    // on its own.
    Find<QLabel>(f.TabGenerate, "Label21")->show();
    Find<QLineEdit>(f.TabGenerate, "Edit2")->show();
    QTest::mouseClick(step.button, Qt::LeftButton);
    EXPECT_EQ(f.PageControl1->currentIndex(), step.page);
    for (QPushButton* button : PageButtons(f)) {
      EXPECT_EQ(button->font().bold(), button == step.button) << button->text().toStdString();
    }
    // isVisibleTo the page is used instead of isVisible, so the check does not depend on whether
    // the page is the current one.
    EXPECT_FALSE(Find<QLabel>(f.TabGenerate, "Label21")->isVisibleTo(f.TabGenerate));
    EXPECT_FALSE(Find<QLineEdit>(f.TabGenerate, "Edit2")->isVisibleTo(f.TabGenerate));
  }
  // The hidden "Open/Save project" button reaches the OpenSave page.
  f.BitBtn3Click(Find<QPushButton>(f.Panel2, "BitBtn9"));
  EXPECT_EQ(f.PageControl1->currentIndex(), 3);
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn9")->font().bold());
}

TEST_F(MainWindowTest, EditPageRequestsTheStripOnlyWhileItShowsNoFrame) {
  TForm1& f = form();
  f.EnableRecordingCommands();
  // A nonzero strip selection is set first, to show that opening Edit with no frame resets it to
  // 0.
  f.Session().SetStripSelection(5);
  // Timer2 on the Edit page delays the strip request. Its 800 ms interval is checked below.
  QTimer* strip = Find<QTimer>(f.TabEdit, "Timer2");
  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn4"), Qt::LeftButton);
  EXPECT_TRUE(strip->isActive());
  EXPECT_EQ(strip->interval(), 800);
  EXPECT_EQ(f.Session().StripSelection(), 0);
  // Stopped by hand so that it cannot fire during the rest of the test.
  strip->stop();

  // With three frames and frame 2 selected, the Edit page shows a frame, so returning to it must
  // not start the strip request.
  f.State.Frames = MovingBandRecording(3);
  f.Session().Select(2);
  // Going to Generate first makes the next Edit click a real change of page.
  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn5"), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn4"), Qt::LeftButton);
  EXPECT_FALSE(strip->isActive());
}

TEST_F(MainWindowTest, RecordingCommandsFollowTheRecording) {
  TForm1& f = form();
  EXPECT_EQ(RecordingCommands(f), "---");  // start-up
  f.EnableRecordingCommands();             // a capture ended, even without a frame
  EXPECT_EQ(RecordingCommands(f), "EGS");
  f.ResetRecording();
  EXPECT_EQ(RecordingCommands(f), "---");
  EXPECT_EQ(f.Session().SelectedFrame(), -1);
  // ResetRecording also clears the selection to -1 and hides the Edit page's left panel.
  EXPECT_FALSE(Find<QFrame>(f.TabEdit, "PanGauche")->isVisibleTo(f.TabEdit));

  OpenProject(WriteProjectFile(MovingBandRecording(2), folder / "two.tln"));
  EXPECT_EQ(RecordingCommands(f), "EGS");
  // Opening another project empties the recording first; a failed open leaves them off.
  tesselink::WriteFileText(folder / "broken.tln", "not a project");
  OpenProject(folder / "broken.tln");
  EXPECT_EQ(RecordingCommands(f), "EGS");
  EXPECT_EQ(f.State.Frames.Count(), 2u);
  // The commands that never depend on the recording stay enabled throughout.
  for (QPushButton* button :
       {Find<QPushButton>(f.Panel2, "BitBtn13"), Find<QPushButton>(f.Panel2, "BitBtn3"),
        Find<QPushButton>(f.Panel2, "BitBtn8")}) {
    EXPECT_TRUE(button->isEnabled());
  }
}

TEST_F(MainWindowTest, AProjectNamedOnTheCommandLineOpensAsTheOpenButtonOpensIt) {
  TForm1& f = form();
  // A modified three-frame recording makes OpenProjectFile ask before replacing it.
  f.State.Frames = MovingBandRecording(3);
  f.State.Frames.SetModified(true);
  const std::filesystem::path tour = WriteProjectFile(MovingBandRecording(2), folder / "tour.tln");
  // Unsaved frames are not replaced without a question; Cancel keeps them.
  dialogs.questionAnswers = {Answer::kCancel, Answer::kNo};
  // The first call meets Cancel, so nothing is replaced.
  f.OpenProjectFile(tour);
  EXPECT_EQ(f.State.Frames.Count(), 3u);
  // The second call meets No. The frames are dropped unsaved, the two-frame project loads, and the
  // window moves to Generate.
  f.OpenProjectFile(tour);
  EXPECT_EQ(dialogs.questions.size(), 2u);
  EXPECT_EQ(f.State.Frames.Count(), 2u);
  EXPECT_EQ(f.ShownPage(), WindowPage::kGenerate);
  EXPECT_TRUE(dialogs.openDialogs.empty()) << "no file dialog for a file already named";

  // A file that is not there: the message names it, and the recording stays.
  f.OpenProjectFile(folder / "missing.tln");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("missing.tln"), std::string::npos)
      << dialogs.messages[0].text;
  EXPECT_EQ(f.State.Frames.Count(), 2u);
}

// Notes the frame commands that reach the Edit page.
class FrameCommandRecorder : public FrameCommands {
 public:
  void BtnLeftClick() override { commands.push_back("previous"); }
  void BtnRightClick() override { commands.push_back("next"); }
  void FirstFrameClick() override { commands.push_back("first"); }
  void LastFrameClick() override { commands.push_back("last"); }
  void BtnDeleteClick() override {
    commands.push_back("delete");
    throw std::runtime_error("deleting failed");
  }
  void UndoClick() override { commands.push_back("undo"); }
  void RedoClick() override { commands.push_back("redo"); }
  // Commands in the order they arrived.
  std::vector<std::string> commands;
};

TEST_F(MainWindowTest, ArrowsAndDeleteActOnFramesOnlyOnTheEditPageOutsideItsFields) {
  TForm1& f = form();
  FrameCommandRecorder recorder;
  f.SetFrameCommands(recorder);
  f.EnableRecordingCommands();
  QWindow* window = f.windowHandle();
  // Keys are sent to the window handle, so the window must be active for them to be delivered.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

  // On the Capture and Generate pages no frame key, and not Ctrl+Z, may reach the commands.
  for (QPushButton* page :
       {Find<QPushButton>(f.Panel2, "BitBtn3"), Find<QPushButton>(f.Panel2, "BitBtn5")}) {
    QTest::mouseClick(page, Qt::LeftButton);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Delete}) QTest::keyClick(window, key);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  }
  EXPECT_TRUE(recorder.commands.empty());

  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn4"), Qt::LeftButton);
  // Focus sits on a top-bar button, to show that arrow keys on the Edit page go to the frames
  // instead of moving focus between buttons.
  Find<QPushButton>(f.Panel2, "BitBtn4")->setFocus();
  QTest::keyClick(window, Qt::Key_Right);
  QTest::keyClick(window, Qt::Key_Left);
  // End and Home are expected as last and first.
  QTest::keyClick(window, Qt::Key_End);
  QTest::keyClick(window, Qt::Key_Home);
  EXPECT_TRUE(Find<QPushButton>(f.Panel2, "BitBtn4")->hasFocus())
      << "the keys stay on the frames instead of moving the focus";
  QTest::keyClick(window, Qt::Key_Delete);  // fails inside: reported
  QTest::keyClick(window, Qt::Key_A);
  QTest::keyClick(window, Qt::Key_Z);  // without Ctrl: nothing
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  // Ctrl+Shift+Z is redo, while plain Ctrl+Z is undo.
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(recorder.commands, (std::vector<std::string>{"next", "previous", "last", "first",
                                                         "delete", "undo", "redo"}));
  // The delete exception becomes exactly one error box, with the application's caption and the
  // exception's text.
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0],
            (std::pair<std::string, std::string>{"Tesselink", "deleting failed"}));

  // With one of the four fields focused the keys are the field's own.
  QFrame* panel = Find<QFrame>(f.TabEdit, "PanGauche");
  // The left panel is shown explicitly so that its fields can take focus.
  panel->show();
  for (QLineEdit* field :
       {Find<QLineEdit>(panel, "EdX"), Find<QLineEdit>(panel, "EdY"),
        Find<QLineEdit>(panel, "EdDuration"), Find<QLineEdit>(panel, "EdLinkTitle")}) {
    recorder.commands.clear();
    // With the cursor at 0, Delete removes the 1 and the arrow keys only move the cursor, which
    // leaves 23. Ctrl+Z then brings back 123 through the field's own undo.
    field->setText("123");
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Focus is waited for, up to 2000 ms, before any key is sent.
    ASSERT_TRUE(WaitUntil([field] { return field->hasFocus(); }, 2000));
    field->setCursorPosition(0);
    QTest::keyClick(window, Qt::Key_Delete);
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_EQ(field->text(), "23");
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);  // the field's own undo
    EXPECT_EQ(field->text(), "123");
    EXPECT_TRUE(recorder.commands.empty());
  }
}

TEST(MainWindowCloseTest, SaveQuestionDecidesWhetherTheWindowCloses) {
  // Each answer gets a fresh window, because No and Yes close it.
  for (const Answer answer : {Answer::kCancel, Answer::kNo, Answer::kYes}) {
    WindowFixture fixture;
    TForm1& f = fixture.form();
    f.State.Frames = MovingBandRecording(3);
    f.State.Frames.SetModified(true);
    fixture.dialogs.questionAnswers.push_back(answer);
    const std::filesystem::path saved = fixture.folder / "kept.tln";
    // Only Yes leads to a save dialog, so only then is a path queued.
    if (answer == Answer::kYes) fixture.dialogs.saveAnswers.push_back(saved);

    // Exit asks the save question because the recording is modified.
    QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn8"), Qt::LeftButton);

    ASSERT_EQ(fixture.dialogs.questions.size(), 1u);
    const Question& question = fixture.dialogs.questions[0];
    EXPECT_EQ(question.text, "Do you want to save your project before continuing?");
    EXPECT_EQ(question.caption, "Tesselink");
    EXPECT_TRUE(question.stayOnTop);
    if (answer == Answer::kCancel) {
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(f.State.Frames.Count(), 3u);
      EXPECT_TRUE(f.State.Frames.Modified());
    } else {
      EXPECT_FALSE(f.isVisible());
      EXPECT_EQ(f.State.Frames.Count(), 0u);  // released when the window closed
    }
    // The file exists only after Yes. With No the window closes without saving.
    EXPECT_EQ(std::filesystem::exists(saved), answer == Answer::kYes);
  }
}

// A recording that a killed run left at start: Recover opens it on the Edit page, modified;
// its spool stays while the window may still lose it and goes when the user lets it close.
TEST(MainWindowRecoveryTest, ARecoveredRecordingOpensForEditingAndItsSpoolGoesWithTheWindow) {
  WindowFixture fixture;
  TForm1& f = fixture.form();
  std::filesystem::path journal;
  {
    // The journal path is kept so the test can later check whether the spool is still there.
    SpoolLease lease = SpoolLease::Create(fixture.SpoolFolder(), 1700000000000);
    journal = lease.JournalPath();
    SpoolWriter writer(lease);
    const Recording band = MovingBandRecording(3);
    for (const TScreenshot& frame : band.Frames()) {
      // Each frame is written with its own image bytes, copied into a vector.
      writer.AppendFrame(frame, std::vector<std::uint8_t>(frame.Im.begin(), frame.Im.end()));
    }
  }  // the run is gone: nobody holds the spool

  // Yes to the recovery question opens the recording.
  fixture.dialogs.questionAnswers.push_back(Answer::kYes);
  f.OfferInterruptedRecordings();
  ASSERT_EQ(fixture.dialogs.questions.size(), 1u);
  // Only the first 24 characters are compared, the part that carries the frame count.
  EXPECT_EQ(fixture.dialogs.questions[0].text.substr(0, 24), "A recording of 3 frames ");
  EXPECT_EQ(f.ShownPage(), WindowPage::kEdit);
  EXPECT_EQ(RecordingCommands(f), "EGS");
  ASSERT_EQ(f.State.Frames.Count(), 3u);
  // The recovered frames must equal, in order, the ones written to the spool.
  EXPECT_EQ(f.State.Frames.Frames(), MovingBandRecording(3).Frames());
  EXPECT_TRUE(f.State.Frames.Modified());

  // Cancel on the save question keeps the window open, so close() returns false.
  fixture.dialogs.questionAnswers.push_back(Answer::kCancel);
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(std::filesystem::exists(journal)) << "the window stays, and so does the spool";
  // No lets the window close without saving, and the spool is then removed.
  fixture.dialogs.questionAnswers.push_back(Answer::kNo);
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(std::filesystem::exists(journal)) << "the user let the recording go";
  EXPECT_TRUE(fixture.dialogs.errors.empty());
}

TEST(MainWindowRestartTest, ChoicesAndTheProjectFolderSurviveARestart) {
  // Both fixtures use this one store, so the second window reads what the first one left in it.
  MemorySettings store;
  // The project sits in its own temporary folder, apart from the fixture's, so the Open dialog's
  // start folder can be traced to it.
  TempDir projects;
  const std::filesystem::path project =
      WriteProjectFile(MovingBandRecording(2), projects / "tour.tln");
  {
    WindowFixture first({}, false, &store);
    TForm1& f = first.form();
    Find<QComboBox>(f.TabCapture, "ComboBox1")->setCurrentText("F10");
    Find<QComboBox>(f.TabCapture, "ComboBox2")->setCurrentText("Entire desktop");
    Find<QSpinBox>(f.TabCapture, "SpinEdit1")->setValue(500);
    Find<QSlider>(f.TabGenerate, "TrackBar1")->setValue(3);
    Find<QComboBox>(f.TabGenerate, "ComboBoxSheetFormat")->setCurrentIndex(1);
    Find<QComboBox>(f.TabGenerate, "ComboBoxOutputFormat")->setCurrentIndex(2);
    first.OpenProject(project);
    // Every choice must already be kept by the time this window has closed and its fixture is
    // gone.
    EXPECT_TRUE(f.close());
  }
  WindowFixture second({}, false, &store);
  TForm1& f = second.form();
  EXPECT_EQ(Find<QComboBox>(f.TabCapture, "ComboBox1")->currentText(), "F10");
  EXPECT_EQ(Find<QComboBox>(f.TabCapture, "ComboBox2")->currentText(), "Entire desktop");
  EXPECT_EQ(Find<QSpinBox>(f.TabCapture, "SpinEdit1")->value(), 500);
  EXPECT_EQ(Find<QSlider>(f.TabGenerate, "TrackBar1")->value(), 3);
  EXPECT_EQ(Find<QComboBox>(f.TabGenerate, "ComboBoxSheetFormat")->currentIndex(), 1);
  EXPECT_EQ(Find<QComboBox>(f.TabGenerate, "ComboBoxOutputFormat")->currentIndex(), 2);
  // The Open dialog is cancelled, because only its start folder is checked.
  second.dialogs.openAnswers.push_back(std::nullopt);
  QTest::mouseClick(Find<QPushButton>(f.Panel2, "BitBtn13"), Qt::LeftButton);
  ASSERT_EQ(second.dialogs.openDialogs.size(), 1u);
  EXPECT_EQ(second.dialogs.openDialogs[0].startFolder, projects.Path())
      << "the Open dialog starts where the last project was";
}

TEST_F(MainWindowTest, UnchangedRecordingClosesWithoutAQuestion) {
  // A freshly assigned recording is unmodified, so closing asks no question.
  form().State.Frames = MovingBandRecording(1);
  EXPECT_TRUE(form().close());
  EXPECT_TRUE(dialogs.questions.empty());
}

TEST(MainWindowLifetimeTest, WorkingFolderLivesAsLongAsTheWindow) {
  std::filesystem::path work;
  {
    WindowFixture fixture;
    work = fixture.form().State.WorkFolder;
    ASSERT_TRUE(std::filesystem::is_directory(work));
    // A file left inside checks that the folder is removed together with its contents, not only
    // when empty.
    tesselink::WriteFileText(work / "scratch.png", "x");
  }
  EXPECT_FALSE(std::filesystem::exists(work));
}

TEST_F(MainWindowTest, StartCaptureWithoutADesktopSaysWhyAndAsksNothing) {
  TForm1& f = form();
  // A modified recording is loaded, so any attempt to start a capture would first ask the save
  // question. No question must be asked.
  f.State.Frames = MovingBandRecording(1);
  f.State.Frames.SetModified(true);
  QTest::mouseClick(Find<QPushButton>(f.TabCapture, "BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // Under the offscreen platform there is no desktop to capture, and the message names that
  // platform.
  EXPECT_NE(dialogs.messages[0].text.find("\"offscreen\" platform"), std::string::npos)
      << dialogs.messages[0].text;
  EXPECT_EQ(dialogs.messages[0].caption, "Tesselink");
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(f.State.Frames.Count(), 1u);
  // Afterwards the hotkey handler reports this call as not handled, since no capture began.
  EXPECT_FALSE(f.HotkeyWindowProc(36));
}

}  // namespace
}  // namespace tesselink
