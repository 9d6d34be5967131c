// Numerel, the desktop wizard.
#include <google/protobuf/stubs/common.h>

#include <QApplication>

#include "platform/log.hpp"
#include "shell/numdesk_app.hpp"

int main(int argc, char** argv) {
  platform::log::init_from_environment();
  int result = 0;
  {
    QApplication application(argc, argv);
    // The engine pool starts here once the desktop has one.
    numdesk::CNumdeskApp numdesk(nullptr);
    if (numdesk.InitInstance(QApplication::arguments())) result = QApplication::exec();
  }
  google::protobuf::ShutdownProtobufLibrary();
  return result;
}
