#pragma once
// How the engine shows an error chain to a person: the outermost cause, then the causes
// under it down to the root cause.
#include <string>

#include "platform/error_chain.hpp"

namespace numerengine::server {

// "outer" alone, or "outer\n\nCaused by:\n    0: inner\n    1: root".
std::string describe_error(const platform::ErrorChain& error);

}  // namespace numerengine::server
