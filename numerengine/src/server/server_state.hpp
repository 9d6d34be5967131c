#pragma once
// What the engine keeps between the requests of its one client.
#include <optional>

#include "magick/font_map.hpp"
#include "server/pending_save.hpp"

namespace numerengine::server {

struct ServerState {
  // Replaced as a whole by "/nmv/initialize_fonts"; empty until then.
  magick::FontMap font_map;
  // At most one stamped result, kept only until the next request that is not unknown.
  std::optional<PendingSave> pending_save;
};

}  // namespace numerengine::server
