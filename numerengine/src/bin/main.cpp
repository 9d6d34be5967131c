// numerengine: the stamping engine. The logger starts before anything else.
#include "bin/command_line.hpp"
#include "bin/protobuf_log.hpp"
#include "cos/journal_ring.hpp"
#include "platform/log.hpp"
#include "server/engine_folders.hpp"

int main(int argc, char** argv) {
  platform::log::init_from_environment();
  numerengine::route_protobuf_log();
  // Updates of PDF documents are journaled in the engine's own folder; without one they are
  // saved without a journal.
  if (auto journals = numerengine::server::journal_dir())
    quirepdf::cos::set_journal_folder(*journals);
  const int status = numerengine::run_command_line(argc, argv);
  // Saves whose bytes still wait for their sync are on the disk before the engine ends.
  quirepdf::cos::settle_journal();
  return status;
}
