#pragma once
// Stamping one document: the handler of "/nmv/stamp". A successful stamp leaves its result as
// the pending save.
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"
#include "server/pending_save.hpp"
#include "server/server_state.hpp"

namespace numerengine::server {

struct StampOutcome {
  numerel::StampResponse response;
  PendingSave pending_save;
};

HandlerResult<StampOutcome> stamp_file(const numerel::StampRequest& request,
                                       const ServerState& state);

}  // namespace numerengine::server
