// Numerel, the desktop wizard.
#include <google/protobuf/stubs/common.h>

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <filesystem>

#include "platform/log.hpp"
#include "pool/engine_pool.hpp"
#include "settings/local_path.hpp"
#include "shell/command_line_help.hpp"
#include "shell/numdesk_app.hpp"

int main(int argc, char** argv) {
  // The usage needs no window, nor a display to open one on.
  QStringList given;
  for (int i = 0; i < argc; ++i) given.push_back(QString::fromLocal8Bit(argv[i]));
  if (numdesk::AsksForHelp(given)) {
    std::fputs(numdesk::CommandLineUsage().c_str(), stdout);
    return 0;
  }
  platform::log::init_from_environment();
  int result = 0;
  bool engines_started = false;
  {
    QApplication application(argc, argv);
    numdesk::CNumdeskApp numdesk([&engines_started]() -> numdesk::EnginePool& {
      numdesk::EnginePool& pool = numdesk::EnginePool::instance();
      engines_started = true;
      return pool;
    });
    // Qt has taken its own arguments out of argv. The rest are bytes, which need not be
    // UTF-8: they become text the lossless way, as every path here does.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
      arguments.push_back(numdesk::PathText(std::filesystem::path(argv[i])));
    if (numdesk.InitInstance(arguments)) result = QApplication::exec();
  }
  // The pool's thread sends requests until it ends: it must end before the library does.
  if (engines_started) numdesk::EnginePool::instance().shutDown();
  google::protobuf::ShutdownProtobufLibrary();
  return result;
}
