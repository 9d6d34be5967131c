#include "platform/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::expected<UniqueFd, IoError> open_private_folder(const std::filesystem::path& path,
                                                     bool create) {
  if (create) {
    std::filesystem::path partial;
    for (const auto& part : path) {
      partial /= part;
      if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(IoError::last_os_error());
    }
  }
  UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(IoError::last_os_error());
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return std::unexpected(IoError::last_os_error());
  if (info.st_uid != ::geteuid())
    return std::unexpected(IoError(IoErrorKind::PermissionDenied, "owned by another user"));
  if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
    return std::unexpected(IoError::last_os_error());
  return folder;
}

}  // namespace platform
