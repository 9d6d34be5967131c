#include "server/rename_without_replacing.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace numerengine::server {

std::expected<void, platform::IoError> rename_without_replacing(const std::filesystem::path& from,
                                                                const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only a file system (or kernel) that lacks the flag falls back; every other failure stands.
  if (errno != EINVAL && errno != ENOSYS)
    return std::unexpected(platform::IoError::last_os_error());
  if (::link(from.c_str(), to.c_str()) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  if (::unlink(from.c_str()) != 0) {
    const platform::IoError failure = platform::IoError::last_os_error();
    ::unlink(to.c_str());  // the new name is ours: it was made by the link above
    return std::unexpected(failure);
  }
  return {};
}

}  // namespace numerengine::server
