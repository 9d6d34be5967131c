#pragma once
// Undoing the stamps of one document: the handler of "/nmv/undo".
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

HandlerResult<numerel::UndoResponse> undo_file(const numerel::UndoRequest& request);

}  // namespace numerengine::server
