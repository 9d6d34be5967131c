#pragma once
// The reply to "/nmv/undo": the file's new full path when the undo gave it another name.
#include <filesystem>
#include <optional>

#include "server/numerel.pb.h"
#include "server/os_string.hpp"

namespace numerengine::server {

inline numerel::UndoResponse undo_reply(const std::optional<std::filesystem::path>& new_path) {
  numerel::UndoResponse reply;
  if (new_path) *reply.mutable_new_file_path() = numerlib::server::os_string_from_path(*new_path);
  return reply;
}

}  // namespace numerengine::server
