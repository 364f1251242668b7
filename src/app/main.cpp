#include <QApplication>
#include <QFile>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/look.hpp"
#include "app/main_window.hpp"
#include "app/qt_dialogs.hpp"
#include "app/qt_settings_store.hpp"
#include "app/x11_window_desktop.hpp"
#include "editor/window_command_line.hpp"
#include "editor/window_pages.hpp"
#include "spool/spool_lease.hpp"

int main(int argc, char** argv) {
  using namespace tesselink;
  if (AnsweredWithoutWindow(argc, argv, std::cout)) return 0;
  // Qt takes its own options out of the arguments; the switch counts only where the user put it.
  const bool demo = DemoSwitchGiven(argc, argv);
  QApplication application(argc, argv);
  std::optional<std::filesystem::path> project;
  try {
    std::vector<std::string> arguments;
    for (const QString& word : QCoreApplication::arguments().mid(1)) {
      arguments.push_back(QFile::encodeName(word).toStdString());
    }
    project = ProjectToOpen(arguments);
  } catch (const WindowUsageError& e) {
    std::cerr << "tesselink: " << e.what() << "\n";
    return 2;
  }
  // The desktop entry's name: a Wayland desktop finds the window's entry and icon by it, as an
  // X11 desktop does by the window class, which is the program's name.
  QGuiApplication::setDesktopFileName(QStringLiteral("tesselink"));
  ApplyApplicationLook(application);
  QtDialogs dialogs;
  // The desktop outlives the window, which unregisters its hotkeys when it goes; the hotkeys
  // reach the window only while both exist.
  const WindowDesktop desktop;
  QtSettingsStore settings;
  TForm1 form(dialogs, {QCoreApplication::applicationFilePath().toStdString(), demo,
                        desktop.Capture(), &settings, SpoolFolder()});
  const HotkeyEventFilter hotkeys(desktop, [&form](int id) { return form.HotkeyWindowProc(id); });
  dialogs.SetParentWindow(&form);
  form.show();
  // The question about a recording that an earlier run left comes over the shown window, before
  // a project named on the command line replaces what is there (asking to save it first).
  QTimer::singleShot(0, &form, [&form, &project] {
    form.OfferInterruptedRecordings();
    if (project) form.OpenProjectFile(*project);
  });
  return QApplication::exec();
}
