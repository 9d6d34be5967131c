#pragma once
// What a request handler gives back: its response message, or the Error that the client gets
// in its place. A handler's Error is never fatal to the engine.
#include <expected>

#include "server/error.hpp"

namespace numerengine::server {

template <class Response>
using HandlerResult = std::expected<Response, numerlib::server::Error>;

}  // namespace numerengine::server
