#pragma once
// The URI table: which handler answers a request, and what happens to the pending save.
#include <optional>

#include "server/numerel.pb.h"
#include "server/server_state.hpp"

namespace numerengine::server {

// The response to one request, carrying the request's id; nothing for "/nmv/initialize_fonts".
// The URI is compared byte for byte. A known URI first discards the pending save (the save
// takes it out instead), then runs its handler with its own request member, or that member's
// empty default when the request carries another or none. Any other URI gets NoSuchUri and
// leaves the pending save alone.
std::optional<numerel::ResponseWrapper> dispatch_request(ServerState& state,
                                                         numerel::RequestWrapper& request);

}  // namespace numerengine::server
