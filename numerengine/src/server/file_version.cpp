#include "server/file_version.hpp"

#include <sys/stat.h>

#include "cos/save.hpp"
#include "server/error_translation.hpp"

namespace numerengine::server {

std::expected<FileVersion, platform::IoError> version_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  return FileVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec};
}

FileVersion version_of(const std::optional<quirepdf::durable::FileState>& state) {
  if (!state) return FileVersion{};
  return FileVersion{static_cast<dev_t>(state->device), static_cast<ino_t>(state->inode),
                     static_cast<std::int64_t>(state->size), state->modified_seconds,
                     state->modified_nanoseconds};
}

HandlerResult<void> check_unchanged(const std::filesystem::path& path, const FileVersion& stamped) {
  auto now = version_of(path);
  if (!now) return std::unexpected(numerlib::server::from_io_error(std::move(now.error())));
  if (*now != stamped)
    return std::unexpected(numerlib::server::from_io_error(
        quirepdf::durable::changed_after_stamp(quirepdf::cos::display_path(path))));
  return {};
}

}  // namespace numerengine::server
