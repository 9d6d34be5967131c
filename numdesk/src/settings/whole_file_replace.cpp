#include "settings/whole_file_replace.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/file.hpp"

namespace numdesk {
namespace {

// Hidden, and short enough that any folder entry's name still fits beside it.
constexpr std::string_view kTemporaryPrefix = ".Numerel-";

std::filesystem::path ResolvedTarget(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr),
                                                          &::free);
  // A link to nothing is replaced itself: there is no file behind it to keep.
  return resolved ? std::filesystem::path(resolved.get()) : path;
}

// The umask is read from /proc: umask() reads it only by changing it, which other threads
// creating files at that moment would feel.
unsigned NewFileMode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Umask:")) return 0666 & ~std::stoul(line.substr(6), nullptr, 8);
  }
  return 0600;
}

unsigned ModeFor(const std::filesystem::path& target, FileAccess access) {
  struct stat info {};
  const bool replaced = ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (access == FileAccess::kPrivate) return replaced ? info.st_mode & 0700 : 0600;
  return replaced ? info.st_mode & 0777 : NewFileMode();
}

}  // namespace

std::expected<void, platform::IoError> ReplaceFileWhole(const std::filesystem::path& path,
                                                        std::string_view bytes, FileAccess access) {
  const std::filesystem::path target = ResolvedTarget(path);
  // A file that may not be written is never replaced by a copy: its owner made it read-only.
  // Asked with the rights the write itself would have.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    return std::unexpected(platform::IoError::last_os_error());
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  auto fresh = platform::File::create_unique(folder, kTemporaryPrefix);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  if (auto written = fresh->file.write_all(bytes); !written)
    return std::unexpected(std::move(written.error()));
  if (::fchmod(fresh->file.fd(), ModeFor(target, access)) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  // The new bytes are on the disk before the old ones go.
  if (auto synced = fresh->file.sync(); !synced) return std::unexpected(std::move(synced.error()));
  if (std::rename(fresh->owner.path().c_str(), target.c_str()) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  fresh->owner.release();
  return {};
}

}  // namespace numdesk
