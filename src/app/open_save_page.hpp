#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace tesselink {

// The "OpenSave" page: the welcome texts and the project import and export buttons.
class OpenSavePage : public QWidget {
 public:
  explicit OpenSavePage(QWidget* parent);

  std::function<void()> ImportClicked;
  std::function<void()> ExportClicked;

  // The heading ("Welcome to Tesselink").
  void SetHeading(const QString& heading);
  // The import button (not while a generation runs).
  void SetImportEnabled(bool enabled);

 private:
  QLabel* Label13;        // heading, "Welcome to Tesselink" (set at start-up)
  QLabel* Label14;        // the line below the heading
  QLabel* Label15;        // the six lines of uses
  QLabel* Label16;        // the two closing lines
  QPushButton* BitBtn10;  // "Import project"
  QPushButton* BitBtn11;  // "Export project"
  QPushButton* BitBtn12;  // "Import old format", hidden; does nothing
};

}  // namespace tesselink
