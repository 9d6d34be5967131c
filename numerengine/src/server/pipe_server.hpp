#pragma once
// The engine's side of the pipe: one client per process, one request at a time, answered in
// order. The client closing its end between requests is the normal way for an engine to end;
// each entry point returns an error for every other end. A request whose client can no longer
// hear the reply is not carried out: the client gave up waiting (on an engine that was stopped,
// or too slow), has told its user that the file was left as it was, and will never hear
// otherwise.
#include <cstddef>
#include <string_view>

#include "platform/error_chain.hpp"
#include "platform/local_socket.hpp"
#include "server/server_state.hpp"

namespace numerengine::server {

// connect-to-server: connects to the pipe that the desktop made, and serves it.
platform::Result<void> connect_to_server(std::string_view pipe_name,
                                         std::size_t memory_ceiling = kRequestMemoryCeiling);

// run-server: makes the pipe, waits for one client and serves it. The socket file is removed
// once the client is connected, so no second client can come.
platform::Result<void> run_server(std::string_view pipe_name,
                                  std::size_t memory_ceiling = kRequestMemoryCeiling);

// The request loop, until the client closes its end between requests (or before a request
// read whole was taken up) or the first read or write failure.
platform::Result<void> serve_pipe(platform::LocalStream& pipe, ServerState& state);

}  // namespace numerengine::server
