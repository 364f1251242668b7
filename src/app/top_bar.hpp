#pragma once

#include <QFrame>
#include <QPushButton>
#include <functional>

namespace tesselink {

// The bar of buttons above the pages (`Panel2`): page buttons, the project buttons and "Exit".
// A button's "tag" property is the index of the page it shows (3 for the buttons that do not
// navigate). Its buttons are its own; the window hears of a press through the signals below.
class TopBar : public QFrame {
 public:
  explicit TopBar(QWidget* parent);

  // A page button was pressed; the button, whose tag is the page it shows.
  std::function<void(QPushButton* pageButton)> PageButtonClicked;
  std::function<void()> OpenProjectClicked;
  std::function<void()> SaveProjectClicked;
  std::function<void()> ExitClicked;

  // The page button of a page tag (the hidden "Open/Save project" for any other tag).
  QPushButton* PageButton(int tag) const;
  // Shows the button of the page on view in bold, the others plain.
  void MarkShownPage(const QPushButton* pageButton);
  // The "Edit" and "Generate" page buttons and the save-project button.
  void SetRecordingCommandsEnabled(bool enabled);
  // The open-project button (not while a generation runs).
  void SetOpenProjectEnabled(bool enabled);

  static constexpr int kHeight = 46;

 private:
  QPushButton* BitBtn9;   // "Open/Save project", hidden: the OpenSave page is not reachable
  QPushButton* BitBtn13;  // open a project
  QPushButton* BitBtn14;  // save the project; enabled while there is a recording
  QPushButton* BitBtn3;   // "Capture"
  QPushButton* BitBtn4;   // "Edit"
  QPushButton* BitBtn5;   // "Generate"
  QPushButton* BitBtn8;   // "Exit"
};

// The look of the top bar and of the progress panel in its place: a light panel with a 1-pixel
// border.
inline const char* const kBarStyle =
    "#Panel2, #Panel3 { background: #f3f5f8; border: 1px solid #d9dee5; border-radius: 6px; }";

// Tag of a page or bar button: the page it shows.
int TagOf(const QObject* button);

}  // namespace tesselink
