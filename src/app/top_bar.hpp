#pragma once

#include <QFrame>
#include <QPushButton>

namespace tesselink {

// The bar of buttons above the pages (`Panel2`): page buttons, the project buttons and "Exit".
// A button's "tag" property is the index of the page it shows (3 for the buttons that do not
// navigate).
class TopBar : public QFrame {
 public:
  explicit TopBar(QWidget* parent);

  QPushButton* BitBtn9;   // "Open/Save project", hidden: the OpenSave page is not reachable
  QPushButton* BitBtn13;  // open a project
  QPushButton* BitBtn14;  // save the project; enabled while there is a recording
  QPushButton* BitBtn3;   // "Capture"
  QPushButton* BitBtn4;   // "Edit"
  QPushButton* BitBtn5;   // "Generate"
  QPushButton* BitBtn8;   // "Exit"

  // The page buttons, in the order of their pages.
  QPushButton* PageButton(int tag) const;

  // The "Edit" and "Generate" page buttons and the save-project button.
  void SetRecordingCommandsEnabled(bool enabled);

  static constexpr int kHeight = 46;
};

// The look of the top bar and of the progress panel in its place: a light panel with a 1-pixel
// border.
inline const char* const kBarStyle =
    "#Panel2, #Panel3 { background: #f3f5f8; border: 1px solid #d9dee5; border-radius: 6px; }";

// Tag of a page or bar button: the page it shows.
int TagOf(const QObject* button);

}  // namespace tesselink
