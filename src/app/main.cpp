#include <QApplication>

#include "app/look.hpp"
#include "app/main_window.hpp"
#include "app/qt_dialogs.hpp"
#include "editor/window_pages.hpp"

int main(int argc, char** argv) {
  using namespace tesselink;
  // Qt takes its own options out of the arguments; the switch counts only where the user put it.
  const bool demo = DemoSwitchGiven(argc, argv);
  QApplication application(argc, argv);
  app::ApplyApplicationLook(application);
  app::QtDialogs dialogs;
  app::TForm1 form(dialogs, {QCoreApplication::applicationFilePath().toStdString(), demo});
  dialogs.SetParentWindow(&form);
  form.show();
  return QApplication::exec();
}
