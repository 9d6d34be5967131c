#pragma once
// Programs found the way posix_spawnp finds them.
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The first executable regular file named `program` in the folders of PATH (an empty entry is
// the current folder); nullopt when there is none or PATH is not set.
std::optional<std::filesystem::path> find_on_search_path(std::string_view program);

}  // namespace platform
