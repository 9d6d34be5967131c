/*
 * Opens a folder that only the current user may use, and works out the per-user data folder path
 * from the environment. open_private_folder can first create each missing level, then opens the
 * folder without following a final symlink. It checks the owner and strips any group or other
 * permission bits before the descriptor is returned.
 */
#include "platform/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::expected<UniqueFd, IoError> open_private_folder(const std::filesystem::path& path,
                                                     bool create) {
  if (create) {
    std::filesystem::path partial;
    // Each prefix of the path is made in turn with mode 0700; levels that already exist are
    // accepted as they are.
    for (const auto& part : path) {
      partial /= part;
      if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(IoError::last_os_error());
    }
  }
  // O_NOFOLLOW refuses a symlink as the last component, so the checks below apply to the folder
  // itself.
  UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(IoError::last_os_error());
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return std::unexpected(IoError::last_os_error());
  if (info.st_uid != ::geteuid())
    return std::unexpected(IoError(IoErrorKind::PermissionDenied, "owned by another user"));
  // Only the group and other bits are tested; a folder with mode 0750 is changed to 0700.
  if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
    return std::unexpected(IoError::last_os_error());
  return folder;
}

std::optional<std::filesystem::path> numerel_data_folder() {
  const auto absolute = [](const char* name) -> std::optional<std::filesystem::path> {
    const char* value = std::getenv(name);
    // Unset or relative values are ignored, just as if the variable were missing.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
  };
  std::optional<std::filesystem::path> data_home = absolute("XDG_DATA_HOME");
  if (!data_home) {
    const std::optional<std::filesystem::path> home = absolute("HOME");
    if (!home) return std::nullopt;
    data_home = *home / ".local" / "share";
  }
  return *data_home / "TallowmereSoftware" / "Numerel";
}

}  // namespace platform
