/*
 * Looks up a program name the way a shell does, walking the PATH entries from left to right. The
 * first candidate that is a regular file the caller may execute is returned.
 */
#include "platform/search_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::optional<std::filesystem::path> find_on_search_path(std::string_view program) {
  const char* search_path = std::getenv("PATH");
  if (search_path == nullptr || program.empty()) return std::nullopt;
  std::string_view folders = search_path;
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    const std::filesystem::path candidate =
        std::filesystem::path(folder.empty() ? "." : std::string(folder)) / std::string(program);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    // The last entry has no colon after it; find returned npos, so substr took the rest of the
    // string.
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace platform
