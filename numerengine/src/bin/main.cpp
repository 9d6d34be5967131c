// numerengine: the stamping engine. The logger starts before anything else.
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "bin/command_line.hpp"
#include "bin/protobuf_log.hpp"
#include "durable/journal_ring.hpp"
#include "platform/log.hpp"
#include "server/engine_folders.hpp"
#include "server/memory_ceiling.hpp"

namespace {

// For tests only: a lower ceiling in bytes, so that hostile files reach it quickly under the
// sanitizers. A value that is not a number below the real ceiling is ignored.
constexpr const char* kTestCeilingVariable = "NUMERENGINE_TEST_MEMORY_CEILING";

std::size_t memory_ceiling() {
  constexpr std::size_t kCeiling = numerengine::server::kRequestMemoryCeiling;
  const char* text = std::getenv(kTestCeilingVariable);
  if (text == nullptr) return kCeiling;
  const std::string_view value = text;
  std::size_t bytes = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
  if (error != std::errc() || end != value.data() + value.size() || bytes >= kCeiling)
    return kCeiling;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  platform::log::init_from_environment();
  numerengine::route_protobuf_log();
  // Updates of PDF documents are journaled in the engine's own folder; without one they are
  // saved without a journal.
  if (auto journals = numerengine::server::journal_dir())
    quirepdf::durable::set_journal_folder(*journals);
  const int status = numerengine::run_command_line(argc, argv, memory_ceiling());
  // Saves whose bytes still wait for their sync are on the disk before the engine ends.
  quirepdf::durable::settle_journal();
  return status;
}
