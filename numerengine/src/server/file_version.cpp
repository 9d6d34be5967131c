#include "server/file_version.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "server/error_translation.hpp"

namespace numerengine::server {

std::expected<FileVersion, platform::IoError> version_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  return FileVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec};
}

HandlerResult<void> check_unchanged(const std::filesystem::path& path, const FileVersion& stamped) {
  auto now = version_of(path);
  if (!now) return std::unexpected(numerlib::server::from_io_error(std::move(now.error())));
  if (*now != stamped)
    return std::unexpected(numerlib::server::from_io_error(platform::IoError(
        platform::IoErrorKind::Other,
        fmt::format("{} was replaced or changed after it was stamped; nothing was saved",
                    quirepdf::cos::display_path(path)))));
  return {};
}

}  // namespace numerengine::server
