// numerengine: the stamping engine. The logger starts before anything else.
#include "bin/command_line.hpp"
#include "bin/protobuf_log.hpp"
#include "platform/log.hpp"

int main(int argc, char** argv) {
  platform::log::init_from_environment();
  numerengine::route_protobuf_log();
  return numerengine::run_command_line(argc, argv);
}
