#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <string>

namespace tesselink {

// The countdown notice before a capture: a small white frameless window with the application's
// picture, a title and a text, above other windows. It never takes the keyboard focus nor
// becomes the active window, so the window the user brings forward stays the one captured.
class CountdownNotice : public QWidget {
 public:
  CountdownNotice();

  QLabel* Picture;
  QLabel* Title;
  QLabel* Text;

  // Shows the notice with its top-left corner at `topLeft`, or at its default place (the
  // bottom-right corner of the screen) when none. Lines of `text` are separated by CR.
  void ShowNotice(const std::string& title, const std::string& text, std::optional<QPoint> topLeft);
};

}  // namespace tesselink
