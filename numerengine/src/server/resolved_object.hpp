#pragma once
// Values that may stand behind a reference.
#include "cos/document.hpp"
#include "cos/object.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// The value itself, or a copy of the object that it refers to.
platform::Result<quirepdf::cos::Object> resolved_object(quirepdf::cos::Document& document,
                                                        const quirepdf::cos::Object& value);

}  // namespace numerengine::server
