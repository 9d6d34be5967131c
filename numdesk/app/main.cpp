// Numerel, the desktop wizard.
#include <QApplication>

#include "platform/log.hpp"
#include "shell/numdesk_app.hpp"

int main(int argc, char** argv) {
  platform::log::init_from_environment();
  QApplication application(argc, argv);
  // The engine pool starts here once the desktop has one.
  numdesk::CNumdeskApp numdesk(nullptr);
  if (!numdesk.InitInstance(QApplication::arguments())) return 0;
  return QApplication::exec();
}
