#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>
#include <functional>
#include <string_view>

#include "capture/capture_session.hpp"

namespace tesselink {

// The "Capture" page: capture settings and the start/stop button. The main window connects the
// button and the two lists to the capture session, which reads the controls through Settings().
// The controls are the page's own.
class CapturePage : public QWidget {
 public:
  explicit CapturePage(QWidget* parent);

  // The start/stop button was pressed.
  std::function<void()> StartStopClicked;
  // The user chose another start/stop hotkey or capture area.
  std::function<void()> HotkeyOrAreaChanged;

  // The controls as the capture session reads them.
  CaptureSettings Settings() const;
  // Shows another start/stop key, as the program's own choice: the list's change handler does
  // not run.
  void SetStartStopKey(std::string_view keyName);
  // The start/stop button's caption ("Start Capture", "Stop Capture"), which tells the state.
  void SetStartStopCaption(std::string_view caption);
  // The start/stop button (not while a generation runs; its hotkey follows it).
  void SetStartStopEnabled(bool enabled);
  bool StartStopEnabled() const;
  // The start/stop button's picture, which the application shows while capturing.
  QIcon StartStopIcon() const;

  // The key names both hotkey lists offer, in their order.
  static const QStringList& HotkeyNames();

 private:
  QLabel* Label2;              // "Capture area"
  QComboBox* ComboBox2;        // capture area: "Active window", "Entire desktop"
  QLabel* Label3;              // "Start/stop hotkey"
  QComboBox* ComboBox1;        // start/stop hotkey, "Escape" by default
  QCheckBox* CheckBox1;        // "Disable Aero effects during capture (lower animation size)"
  QCheckBox* CheckBox2;        // "Do not capture shadows around window"
  QCheckBox* CheckBox5;        // "Do not capture frame when no keyboard/mouse input occured"
  QGroupBox* GroupBox1;        // the frame trigger
  QRadioButton* RadioButton1;  // "Capture each frame using" ... "hotkey"
  QComboBox* ComboBox3;        // frame hotkey, "F9" by default
  QLabel* Label4;              // "hotkey"
  QRadioButton* RadioButton2;  // "Capture each frame every" ... "milliseconds"
  QSpinBox* SpinEdit1;         // 1 to 1200, step 10, 160 by default
  QLabel* Label8;              // "milliseconds"
  QPushButton* BitBtn2;        // "Start Capture"; its caption tells the session's state
};

}  // namespace tesselink
