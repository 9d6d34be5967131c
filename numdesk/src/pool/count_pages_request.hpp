#pragma once
// The request that asks an engine for the page count of one document.
#include <string_view>

#include "protocol/numerel.pb.h"

namespace numdesk {

numerel::RequestWrapper CountPagesRequest(std::u16string_view path);

}  // namespace numdesk
