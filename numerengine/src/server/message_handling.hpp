#pragma once
// One request frame in, the response frame's bytes out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "server/server_state.hpp"

namespace numerengine::server {

// Parses the bytes as a RequestWrapper, dispatches it and returns the serialized response, or
// nothing when the request gets none. Bytes that do not parse stop the engine (exit code 101)
// with "failed to parse request as json " and the bytes, each as the character of that code.
std::optional<std::string> handle_message(ServerState& state, std::span<const std::uint8_t> frame);
// The same, freeing the frame once it is parsed.
std::optional<std::string> handle_message(ServerState& state, std::vector<std::uint8_t>&& frame);

// The text of that fatal stop.
std::string unparsable_request_text(std::span<const std::uint8_t> frame);

}  // namespace numerengine::server
