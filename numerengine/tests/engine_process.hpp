#pragma once
// The engine's own messages over the shared test client of support/engine_client.hpp.
#include <filesystem>
#include <string>

#include "engine_client.hpp"
#include "server/numerel.pb.h"

namespace numerengine::testing {

// Sends the request and reads one response.
numerel::ResponseWrapper exchange(platform::LocalStream& stream,
                                  const numerel::RequestWrapper& request);
numerel::RequestWrapper count_request(const std::filesystem::path& path, const std::string& id);

}  // namespace numerengine::testing
