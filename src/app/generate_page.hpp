#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs.hpp"
#include "app/outline_shape.hpp"
#include "app/recording_state.hpp"
#include "editor/generation_job.hpp"

namespace tesselink {

// The strip at the bottom of the Generate page (`Panel1`): the button fills it while idle; while
// a run is under way the button stands at the right, 160 wide, and the progress bar fills the
// rest.
class GenerateButtonPanel : public QWidget {
 public:
  explicit GenerateButtonPanel(QWidget* parent);
  void SetRunning(bool running);

  QPushButton* BitBtn1;
  QProgressBar* ProgressBar1;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();
  bool running_ = false;
};

// The "Generate" page: the animation settings and output format, and the button that generates
// the web animation (or exports one file: GIF, MP4 ...) on a worker thread while the page shows
// the frames and blocks as they are found.
class GeneratePage : public QWidget {
 public:
  GeneratePage(RecordingState& state, Dialogs& dialogs, QWidget* parent);

  // Called with true when a run starts and with false when it has ended.
  std::function<void(bool running)> RunningChanged;

  // The choices the user keeps from one run to the next (speed, smoothing, chapter buttons,
  // tile sheet format), read from the controls and shown in them.
  GenerationSettings Choices() const;
  void ShowChoices(const GenerationSettings& choices);
  // The output format list ("Output format:").
  const OutputFormat& ChosenFormat() const;
  void ShowFormat(const OutputFormat& format);

  // The animation title field ("Rendered animation title:").
  std::string AnimationTitle() const;
  void SetAnimationTitle(const std::string& title);

  bool GenerationRunning() const { return job_.Running(); }
  // Stops a running generation and waits for it (the window is closing).
  void CancelAndWait();
  // Page navigation hides the embed tag shown after a run.
  void HideEmbedTag();

 private:
  void BitBtn1Click();
  void TrackBar2Change();
  void OutputFormatChange();
  GenerationSettings ReadSettings(const std::filesystem::path& page) const;
  ExportSettings ReadExportSettings(const std::filesystem::path& file) const;
  void ShowRunningState();
  // Shows the running state and calls `start`; if it throws, the page is shown idle again and
  // the exception goes on.
  void StartRun(const std::function<void()>& start);
  void ShowView(const GenerationView& view);
  void FinishRun(const GenerationOutcome& outcome);
  void EndOfRun();

  GenerateButtonPanel* Panel1;
  QPushButton* BitBtn1;        // "Generate HTML animation"; "Cancel" while running
  QProgressBar* ProgressBar1;  // hidden while idle
  QScrollArea* ScrollBox1;     // picture area
  QWidget* PictureCanvas;      // holds the picture and the markers, sized to the picture
  QLabel* ImCurrent;           // frame and block pictures during a run
  OutlineShape* MyShape1;      // block markers, hidden while idle
  OutlineShape* MyShape2;
  QWidget* Panel7;                  // the settings; covers the picture area while idle
  QLabel* Label19;                  // "Rendered animation title:"
  QLineEdit* Edit1;                 // the animation title, "Sample project"
  QLabel* Label17;                  // "Overall animation speed:"
  QSlider* TrackBar2;               // speed list position
  QLabel* Label18;                  // the chosen speed, "1.0x"
  QLabel* Label5;                   // "Mouse cursor smoothing:"
  QSlider* TrackBar1;               // 0 to 10, 8
  QLabel* LabelOutputFormat;        // "Output format:"
  QComboBox* ComboBoxOutputFormat;  // the web animation (the default), GIF, MP4 ...
  QLabel* LabelSheetFormat;         // "Tile sheet:", for the web animation only
  QComboBox* ComboBoxSheetFormat;   // PNG (the default) or lossless WebP
  QLabel* Label21;                  // embed tag caption, hidden until a run wrote the pages
  QLineEdit* Edit2;                 // the embed tag
  QCheckBox* CheckBox7;             // "Display chapters buttons", checked, hidden
  QComboBox* ComboBox4;             // the speed list, hidden
  QListWidget* LogBox;              // the timing log, hidden
  std::array<QIcon, 2> ImageList1;  // the button's glyphs: generate, cancel

  RecordingState& state_;
  Dialogs& dialogs_;
  std::shared_ptr<const PixelImage> shownPicture_;
  // Last member: destroyed first, so a run still under way stops before the controls go.
  GenerationJob job_;
};

}  // namespace tesselink
