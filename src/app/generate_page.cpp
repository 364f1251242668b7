/*
 * Runs the Generate page: its controls hold the animation settings and output format, and its
 * button starts a generation or an export through the owned GenerationJob. A click goes through
 * BitBtn1Click, which asks for a target file, reads the controls into settings and calls StartRun;
 * ShowRunningState hides the settings panel so the picture area and progress bar show. The job
 * reports back through a poster that queues each task onto this widget's event loop, so ShowView
 * and FinishRun update the controls from that loop. EndOfRun returns the page to idle, and
 * RunningChanged tells the window at both ends of a run.
 */
#include "app/generate_page.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/failure_report.hpp"
#include "app/look.hpp"
#include "app/widget_factory.hpp"
#include "editor/generate_page_rules.hpp"
#include "generator/generation_settings.hpp"
#include "model/animation_title.hpp"

namespace tesselink {
namespace {

constexpr int kRunningButtonWidth = 160;
const char* const kCancelCaption = "Cancel";
const char* const kFramesCaption = "Detecting and saving DIFFs, please wait...";
const char* const kEmbedCaption =
    "If you want to include this animation in your website, just copy the following HTML code:";

QString DefaultTitle() {
  return QString::fromUtf8(kDefaultAnimationTitle.data(),
                           static_cast<int>(kDefaultAnimationTitle.size()));
}

// The QImage only borrows the pixel buffer, read as 4 bytes per pixel in RGBA order;
// QPixmap::fromImage makes a pixmap with its own data, so the buffer need only live through this
// call.
QPixmap PixmapOf(const PixelImage& picture) {
  const QImage image(reinterpret_cast<const uchar*>(picture.Pixels().data()), picture.Width(),
                     picture.Height(), picture.Width() * 4, QImage::Format_RGBA8888);
  return QPixmap::fromImage(image);
}

QRect QRectOf(const Rect& rect) {
  return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// Each step of the bar is one list position: page step and tick interval are both 1, so a click
// beside the handle moves it by one entry.
QSlider* TrackBar(QWidget* parent, int maximum, int position) {
  auto* slider = MakeChild<QSlider>(parent, Qt::Horizontal);
  slider->setRange(0, maximum);
  slider->setValue(position);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setFixedWidth(260);
  return slider;
}

}  // namespace

// The button starts with the web animation format's caption; OutputFormatChange and EndOfRun keep
// it in step with the chosen format afterwards. The progress bar stays hidden until
// ShowRunningState.
GenerateButtonPanel::GenerateButtonPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel1"));
  setFixedHeight(53);
  BitBtn1 = MakeChild<QPushButton>(
      this, QString::fromStdString(GenerateButtonCaption(WebAnimationFormat())));
  BitBtn1->setFont(BoldFont(BitBtn1->font()));
  BitBtn1->setIconSize(kGlyphSize);
  ProgressBar1 = MakeChild<QProgressBar>(this);
  ProgressBar1->setTextVisible(true);
  ProgressBar1->setAlignment(Qt::AlignCenter);
  ProgressBar1->hide();
  Arrange();
}

void GenerateButtonPanel::SetRunning(bool running) {
  running_ = running;
  Arrange();
}

void GenerateButtonPanel::resizeEvent(QResizeEvent*) {
  Arrange();
}

// Lays out for the current width and height, so it runs on construction, on each resize and on
// each SetRunning. With width 600 and height 53, idle puts the button at (8, 8) sized 584 by 37;
// running gives buttonLeft = 600 - 8 - 160 = 432, the button at (432, 8) sized 160 by 37, and the
// bar at (16, 16) sized 400 by 21.
void GenerateButtonPanel::Arrange() {
  const int w = width();
  const int h = height();
  if (!running_) {
    BitBtn1->setGeometry(8, 8, w - 16, h - 16);
    return;
  }
  const int buttonLeft = w - 8 - kRunningButtonWidth;
  BitBtn1->setGeometry(buttonLeft, 8, kRunningButtonWidth, h - 16);
  ProgressBar1->setGeometry(16, 16, buttonLeft - 16 - 16, h - 32);
}

GeneratePage::GeneratePage(RecordingState& state, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      state_(state),
      dialogs_(dialogs),
      job_(
          [this](std::function<void()> task) {
            // A queued invocation runs the task later on the thread that owns this widget, never
            // inside the call that posts it.
            QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
          },
          GenerationJob::Listener{
              [this](const GenerationView& view) { ShowView(view); },
              [this](const GenerationOutcome& outcome) { FinishRun(outcome); }}) {
  setObjectName(QStringLiteral("Generate"));
  // Index 0 is the idle glyph and index 1 the cancel glyph; ShowRunningState and EndOfRun switch
  // between them by these indices.
  ImageList1 = {PictureIcon(Picture::kGenerateAnimation), PictureIcon(Picture::kCancelGeneration)};

  Panel1 = MakeChild<GenerateButtonPanel>(this);
  BitBtn1 = Panel1->BitBtn1;
  ProgressBar1 = Panel1->ProgressBar1;
  BitBtn1->setIcon(ImageList1[0]);
  // Clicks go through ReportFailures with the window caption, so an exception thrown while
  // starting a run is reported to the user instead of leaving the slot.
  connect(BitBtn1, &QPushButton::clicked, this,
          [this] { ReportFailures(dialogs_, state_.Caption, [this] { BitBtn1Click(); }); });

  // The picture area, with the settings over it while idle.
  auto* pictureArea = MakeChild<QWidget>(this);
  ScrollBox1 = MakeChild<QScrollArea>(pictureArea);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PictureCanvas = MakeChild<QWidget>(ScrollBox1);
  ImCurrent = MakeChild<QLabel>(PictureCanvas);
  ImCurrent->move(0, 0);
  MyShape1 = MakeChild<OutlineShape>(PictureCanvas, QColor(Qt::red), 2, true);
  MyShape2 = MakeChild<OutlineShape>(PictureCanvas, QColor(Qt::red), 2, true);
  MyShape1->hide();
  MyShape2->hide();
  ScrollBox1->setWidget(PictureCanvas);

  Panel7 = MakeChild<QWidget>(pictureArea);
  Panel7->setObjectName(QStringLiteral("Panel7"));
  Panel7->setAutoFillBackground(true);
  Label19 = MakeChild<QLabel>(Panel7, QStringLiteral("Rendered animation title:"));
  Edit1 = MakeChild<QLineEdit>(Panel7, DefaultTitle());
  Label17 = MakeChild<QLabel>(Panel7, QStringLiteral("Overall animation speed:"));
  ComboBox4 = MakeChild<QComboBox>(Panel7);
  for (const std::string& speed : SpeedTexts()) ComboBox4->addItem(QString::fromStdString(speed));
  ComboBox4->hide();
  // The speed bar's positions are the indices of the hidden speed list, 0 to count - 1, so
  // ReadSettings can read the chosen text with itemText at the bar's value.
  TrackBar2 = TrackBar(Panel7, ComboBox4->count() - 1, DefaultSpeedPosition());
  Label18 = MakeChild<QLabel>(Panel7, QString::fromStdString(SpeedLabelText(TrackBar2->value())));
  Label18->setMinimumWidth(40);
  connect(TrackBar2, &QSlider::valueChanged, this,
          [this] { ReportFailures(dialogs_, state_.Caption, [this] { TrackBar2Change(); }); });
  Label5 = MakeChild<QLabel>(Panel7, QStringLiteral("Mouse cursor smoothing:"));
  TrackBar1 = TrackBar(Panel7, 10, kDefaultSmoothing);
  LabelOutputFormat = MakeChild<QLabel>(Panel7, QStringLiteral("Output format:"));
  ComboBoxOutputFormat = MakeChild<QComboBox>(Panel7);
  for (const OutputFormat& format : OutputFormats()) {
    ComboBoxOutputFormat->addItem(
        QString::fromUtf8(format.caption.data(), static_cast<int>(format.caption.size())));
  }
  ComboBoxOutputFormat->setToolTip(QStringLiteral(
      "The web animation is the smallest and sharpest, and needs a web page to play in. The "
      "others are one file that a README, a chat, a slide or a mail takes as it is."));
  connect(ComboBoxOutputFormat, &QComboBox::currentIndexChanged, this,
          [this] { ReportFailures(dialogs_, state_.Caption, [this] { OutputFormatChange(); }); });
  LabelSheetFormat = MakeChild<QLabel>(Panel7, QStringLiteral("Tile sheet:"));
  ComboBoxSheetFormat = MakeChild<QComboBox>(Panel7);
  for (const SheetCodec& codec : SheetCodecs()) {
    ComboBoxSheetFormat->addItem(
        QString::fromUtf8(codec.caption.data(), static_cast<int>(codec.caption.size())));
  }
  ComboBoxSheetFormat->setToolTip(QStringLiteral(
      "Both keep every pixel. A WebP sheet is often half the size of the PNG one but needs a "
      "current browser."));
  CheckBox7 = MakeChild<QCheckBox>(Panel7, QStringLiteral("Display chapters buttons"));
  CheckBox7->setChecked(true);
  CheckBox7->hide();
  Label21 = MakeChild<QLabel>(Panel7, QString::fromLatin1(kEmbedCaption));
  Label21->setAlignment(Qt::AlignCenter);
  Label21->setWordWrap(true);
  Label21->hide();
  Edit2 = MakeChild<QLineEdit>(Panel7);
  Edit2->setReadOnly(true);
  Edit2->hide();
  LogBox = MakeChild<QListWidget>(Panel7);
  LogBox->hide();

  auto* settings = MakeChild<QVBoxLayout>(Panel7);
  settings->setContentsMargins(24, 24, 24, 8);
  settings->setSpacing(12);
  auto* form = AddLayout<QGridLayout>(settings);
  form->setHorizontalSpacing(16);
  form->setVerticalSpacing(14);
  form->addWidget(Label19, 0, 0);
  form->addWidget(Edit1, 0, 1, 1, 2);
  form->addWidget(Label17, 1, 0);
  form->addWidget(TrackBar2, 1, 1);
  form->addWidget(Label18, 1, 2);
  form->addWidget(Label5, 2, 0);
  form->addWidget(TrackBar1, 2, 1);
  form->addWidget(LabelOutputFormat, 3, 0);
  form->addWidget(ComboBoxOutputFormat, 3, 1);
  form->addWidget(LabelSheetFormat, 4, 0);
  form->addWidget(ComboBoxSheetFormat, 4, 1);
  form->setColumnStretch(3, 1);
  settings->addSpacing(18);
  settings->addWidget(Label21);
  settings->addWidget(Edit2);
  settings->addStretch(1);

  // The scroll area and the settings panel share one grid cell; the raised panel covers the
  // picture while idle, and hiding it during a run uncovers the picture beneath.
  auto* overlay = MakeChild<QGridLayout>(pictureArea);
  overlay->setContentsMargins(8, 8, 8, 8);
  overlay->addWidget(ScrollBox1, 0, 0);
  overlay->addWidget(Panel7, 0, 0);
  Panel7->raise();

  auto* page = MakeChild<QVBoxLayout>(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(pictureArea, 1);
  page->addWidget(Panel1);

  const std::pair<QObject*, const char*> names[] = {{BitBtn1, "BitBtn1"},
                                                    {ProgressBar1, "ProgressBar1"},
                                                    {ScrollBox1, "ScrollBox1"},
                                                    {PictureCanvas, "PictureCanvas"},
                                                    {ImCurrent, "ImCurrent"},
                                                    {MyShape1, "MyShape1"},
                                                    {MyShape2, "MyShape2"},
                                                    {Label19, "Label19"},
                                                    {Edit1, "Edit1"},
                                                    {Label17, "Label17"},
                                                    {TrackBar2, "TrackBar2"},
                                                    {Label18, "Label18"},
                                                    {Label5, "Label5"},
                                                    {TrackBar1, "TrackBar1"},
                                                    {LabelSheetFormat, "LabelSheetFormat"},
                                                    {ComboBoxSheetFormat, "ComboBoxSheetFormat"},
                                                    {LabelOutputFormat, "LabelOutputFormat"},
                                                    {ComboBoxOutputFormat, "ComboBoxOutputFormat"},
                                                    {Label21, "Label21"},
                                                    {Edit2, "Edit2"},
                                                    {CheckBox7, "CheckBox7"},
                                                    {ComboBox4, "ComboBox4"},
                                                    {LogBox, "LogBox"}};
  for (const auto& [control, name] : names) Named(control, name);
}

std::string GeneratePage::AnimationTitle() const {
  return Edit1->text().toStdString();
}

void GeneratePage::SetAnimationTitle(const std::string& title) {
  Edit1->setText(QString::fromStdString(title));
}

void GeneratePage::BitBtn1Click() {
  // Only the kStartRun case goes on below; a click during a run turns into a cancel request, and
  // DecideGenerateClick decides from whether the recording is empty and whether a run is under
  // way.
  switch (DecideGenerateClick(state_.Frames.Empty(), job_.Running())) {
    case GenerateClick::kNothing:
      return;
    case GenerateClick::kCancelRun:
      job_.RequestCancel();
      return;
    case GenerateClick::kStartRun:
      break;
  }
  // An emptied title is restored first, because the title below feeds the save dialog's suggested
  // name and the generated settings.
  if (Edit1->text().isEmpty()) Edit1->setText(DefaultTitle());
  const OutputFormat& format = ChosenFormat();
  // Without a folder store the dialog starts from an empty path; a cancelled dialog returns
  // nothing and the page stays idle.
  const std::optional<std::filesystem::path> chosen = dialogs_.ChooseFileToSave(OutputSaveChoice(
      format,
      state_.Folders ? state_.Folders->StartFolder(FileKind::kAnimation) : std::filesystem::path(),
      Edit1->text().toStdString()));
  if (!chosen) return;
  if (state_.Folders) state_.Folders->Remember(FileKind::kAnimation, *chosen);
  // The title shown, and read again by ReadSettings below, is the one PageTitle derives from the
  // current title and the chosen file.
  Edit1->setText(QString::fromStdString(PageTitle(Edit1->text().toStdString(), *chosen)));
  if (format.IsWebAnimation()) {
    const GenerationSettings settings = ReadSettings(*chosen);
    // The lambda takes the settings by reference; that holds because StartRun calls it before
    // returning.
    StartRun([&] { job_.Start(state_.Frames.Snapshot(), settings); });
  } else {
    const ExportSettings settings = ReadExportSettings(*chosen);
    StartRun([&] { job_.StartExport(state_.Frames.Snapshot(), settings); });
  }
}

// The running state is shown before the job starts, so whatever the job reports arrives at a page
// that is already laid out for a run; if starting throws, EndOfRun puts the idle page back before
// the exception is passed on to the caller.
void GeneratePage::StartRun(const std::function<void()>& start) {
  ShowRunningState();
  try {
    start();
  } catch (...) {
    EndOfRun();
    throw;
  }
}

void GeneratePage::TrackBar2Change() {
  Label18->setText(QString::fromStdString(SpeedLabelText(TrackBar2->value())));
}

void GeneratePage::CancelAndWait() {
  job_.CancelAndWait();
}

void GeneratePage::HideEmbedTag() {
  Label21->hide();
  Edit2->hide();
}

// An empty page path is passed because only the kept choices are wanted, not a target file.
GenerationSettings GeneratePage::Choices() const {
  return ReadSettings({});
}

// A speed text missing from the list, or a sheet codec pointer that is not one of SheetCodecs'
// entries, leaves that control as it was. Codecs are matched by address, so the pointer must come
// from that same list.
void GeneratePage::ShowChoices(const GenerationSettings& choices) {
  const auto& speeds = SpeedTexts();
  const auto speed = std::find(speeds.begin(), speeds.end(), choices.speedText);
  if (speed != speeds.end()) TrackBar2->setValue(static_cast<int>(speed - speeds.begin()));
  TrackBar1->setValue(choices.smoothing);
  CheckBox7->setChecked(choices.chapterButtons);
  for (std::size_t i = 0; i < SheetCodecs().size(); ++i) {
    if (&SheetCodecs()[i] == choices.sheetCodec) {
      ComboBoxSheetFormat->setCurrentIndex(static_cast<int>(i));
    }
  }
}

void GeneratePage::OutputFormatChange() {
  // The tile sheet is the web animation's alone.
  const bool page = ChosenFormat().IsWebAnimation();
  LabelSheetFormat->setEnabled(page);
  ComboBoxSheetFormat->setEnabled(page);
  if (!job_.Running())
    BitBtn1->setText(QString::fromStdString(GenerateButtonCaption(ChosenFormat())));
}

const OutputFormat& GeneratePage::ChosenFormat() const {
  return OutputFormatAt(ComboBoxOutputFormat->currentIndex());
}

// Formats are matched by address, so only an entry of OutputFormats() selects anything; any other
// reference leaves the list unchanged.
void GeneratePage::ShowFormat(const OutputFormat& format) {
  const std::span<const OutputFormat> formats = OutputFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (&formats[i] == &format) ComboBoxOutputFormat->setCurrentIndex(static_cast<int>(i));
  }
}

// Export settings take only the file, speed text and smoothing; title, chapter buttons and tile
// sheet codec belong to the web animation alone.
ExportSettings GeneratePage::ReadExportSettings(const std::filesystem::path& file) const {
  ExportSettings settings;
  settings.output = file;
  settings.speedText = ComboBox4->itemText(TrackBar2->value()).toStdString();
  settings.smoothing = TrackBar1->value();
  return settings;
}

GenerationSettings GeneratePage::ReadSettings(const std::filesystem::path& page) const {
  GenerationSettings settings;
  settings.title = Edit1->text().toStdString();
  settings.speedText = ComboBox4->itemText(TrackBar2->value()).toStdString();
  settings.smoothing = TrackBar1->value();
  settings.chapterButtons = CheckBox7->isChecked();
  // The settings hold a pointer into the codec list rather than a copy, which is what ShowChoices
  // compares against.
  settings.sheetCodec = &SheetCodecAt(ComboBoxSheetFormat->currentIndex());
  settings.page = page;
  settings.applicationTitle = state_.AppTitle;
  return settings;
}

void GeneratePage::ShowRunningState() {
  BitBtn1->setText(QString::fromLatin1(kCancelCaption));
  BitBtn1->setIcon(ImageList1[1]);
  Panel1->SetRunning(true);
  Panel7->hide();
  // The markers are shown but parked where kMarkerOutOfSight puts them until the first view gives
  // them real places.
  MyShape1->setGeometry(QRectOf(kMarkerOutOfSight));
  MyShape2->setGeometry(QRectOf(kMarkerOutOfSight));
  MyShape1->show();
  MyShape2->show();
  // The bar starts with one step per recorded frame; ShowView replaces the range once the job
  // reports a maximum above zero.
  ProgressBar1->setRange(0, static_cast<int>(state_.Frames.Count()));
  ProgressBar1->setValue(0);
  ProgressBar1->setFormat(QString::fromLatin1(kFramesCaption));
  ProgressBar1->show();
  if (RunningChanged) RunningChanged(true);
}

void GeneratePage::ShowView(const GenerationView& view) {
  // Until the run reports its first step the bar keeps the range it was started with.
  if (view.maximum > 0) {
    ProgressBar1->setRange(0, view.maximum);
    ProgressBar1->setValue(view.position);
  }
  ProgressBar1->setFormat(QString::fromStdString(view.caption));
  // Pictures are compared by shared pointer, so a view that repeats the image already shown skips
  // the pixmap conversion; the canvas is resized to the label so the scroll area can scroll over
  // the whole picture.
  if (view.picture && view.picture != shownPicture_) {
    shownPicture_ = view.picture;
    ImCurrent->setPixmap(PixmapOf(*view.picture));
    ImCurrent->adjustSize();
    PictureCanvas->resize(ImCurrent->size());
  }
  MyShape1->setGeometry(QRectOf(view.markers[0]));
  MyShape2->setGeometry(QRectOf(view.markers[1]));
  MyShape1->setVisible(view.markersVisible);
  MyShape2->setVisible(view.markersVisible);
  // Raising keeps the markers drawn over the picture label, which shares their parent.
  MyShape1->raise();
  MyShape2->raise();
}

void GeneratePage::FinishRun(const GenerationOutcome& outcome) {
  // The error is copied so that a failure to open the result can be reported through the same path
  // as a failure of the run.
  std::optional<std::string> error = outcome.error;
  // Three cases: a finished export opens the exported file; a finished web animation shows the
  // embed tag and opens the standalone page; any other outcome only shows its error, if any.
  if (outcome.status == GenerationStatus::kDone && !error && outcome.exported) {
    // The exported file, shown by the desktop's program for it.
    if (!dialogs_.OpenDocument(outcome.exported->output)) {
      error = "Cannot open " + outcome.exported->output.string();
    }
  } else if (outcome.status == GenerationStatus::kDone && !error) {
    const GenerationResult& result = outcome.result;
    Edit2->setText(QString::fromStdString(result.embedTag));
    Label21->show();
    Edit2->show();
    if (!dialogs_.OpenDocument(result.paths.standalonePage)) {
      error = BrowserFailureText(result.paths.standalonePage);
    }
  }
  // The page is made idle before the error box appears, so the dialog opens over the settings and
  // not over a half-finished run.
  EndOfRun();
  if (error) dialogs_.ShowError(state_.Caption, *error);
}

void GeneratePage::EndOfRun() {
  ProgressBar1->hide();
  BitBtn1->setText(QString::fromStdString(GenerateButtonCaption(ChosenFormat())));
  Panel1->SetRunning(false);
  BitBtn1->setIcon(ImageList1[0]);
  MyShape1->hide();
  MyShape2->hide();
  Panel7->show();
  ImCurrent->clear();
  // Dropping the remembered picture means the first picture of the next run is always converted,
  // even if it is the same image object.
  shownPicture_.reset();
  LogBox->clear();
  // The log list is rebuilt from the job's log after every run, whether it finished, failed or was
  // cancelled.
  for (const std::string& line : job_.Log().Lines()) LogBox->addItem(QString::fromStdString(line));
  if (RunningChanged) RunningChanged(false);
}

}  // namespace tesselink
