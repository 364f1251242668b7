#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include "app/dialogs.hpp"
#include "app/recording_state.hpp"
#include "app/window_commands.hpp"

namespace tesselink::app {

// The "Capture" page: capture settings and the start/stop button. The capture session
// (start/stop, hotkeys, countdown, timers) gives these controls their behaviour.
class CapturePage : public QWidget {
 public:
  CapturePage(RecordingState& state, Dialogs& dialogs, WindowCommands& window, QWidget* parent);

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
  QPushButton* BitBtn2;        // "Start Capture"

  // The start/stop button.
  void BitBtn2Click();

  // The key names both hotkey lists offer, in their order.
  static const QStringList& HotkeyNames();

 private:
  RecordingState& state_;
  Dialogs& dialogs_;
  WindowCommands& window_;
};

}  // namespace tesselink::app
