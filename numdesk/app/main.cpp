// Numerel, the desktop wizard.
#include <google/protobuf/stubs/common.h>

#include <QApplication>

#include "platform/log.hpp"
#include "pool/engine_pool.hpp"
#include "shell/numdesk_app.hpp"

int main(int argc, char** argv) {
  platform::log::init_from_environment();
  int result = 0;
  {
    QApplication application(argc, argv);
    numdesk::CNumdeskApp numdesk([] { numdesk::EnginePool::instance().startAll(); });
    if (numdesk.InitInstance(QApplication::arguments())) result = QApplication::exec();
  }
  google::protobuf::ShutdownProtobufLibrary();
  return result;
}
