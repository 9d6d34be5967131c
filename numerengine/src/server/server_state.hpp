#pragma once
// What the engine keeps between the requests of its one client.
#include <cstddef>
#include <optional>

#include "magick/font_map.hpp"
#include "server/memory_ceiling.hpp"
#include "server/pending_save.hpp"

namespace numerengine::server {

struct ServerState {
  // Replaced as a whole by "/nmv/initialize_fonts"; empty until then.
  magick::FontMap font_map;
  // At most one stamped result, kept only until the next request that is not unknown.
  std::optional<PendingSave> pending_save;
  // The memory that each request may take (platform/request_memory.hpp).
  std::size_t memory_ceiling = kRequestMemoryCeiling;
};

}  // namespace numerengine::server
