#pragma once
// The reply of a request whose update reached the document's file but not the disk (its data
// sync failed): the error that says so, in place of what the request answered ("saved").
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace numerengine::server {

// `reply` is the serialized response the request made; `failure` why its sync failed.
std::string unsynced_reply(std::string_view reply, const platform::IoError& failure);

}  // namespace numerengine::server
