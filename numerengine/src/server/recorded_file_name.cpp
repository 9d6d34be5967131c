/*
 * Checks a file name recorded inside a stamped file and decides where undo may give the document
 * its name back. plain_file_name refuses anything but a single path component. rename_target joins
 * the accepted name to the document's folder and tells apart a free name, the document's own name
 * and a name taken by another file.
 */
#include "server/recorded_file_name.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "platform/utf8.hpp"

namespace numerengine::server {

std::expected<std::filesystem::path, platform::IoError> plain_file_name(std::string_view recorded) {
  // The recorded bytes are the name, valid UTF-8 or not; only the message shows them as text.
  std::string name(recorded);
  // "." and ".." or a "/" would reach outside the folder; a NUL would cut the name short where it
  // is passed to the system.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    std::string shown = platform::utf8_lossy(name);
    // NULs are shown as '?' so the message stays printable.
    for (char& c : shown)
      if (c == '\0') c = '?';
    return std::unexpected(platform::IoError(
        platform::IoErrorKind::InvalidData,
        fmt::format("the recorded file name \"{}\" is not one plain file name", shown)));
  }
  return std::filesystem::path(std::move(name));
}

std::expected<std::optional<std::filesystem::path>, platform::IoError> rename_target(
    const std::filesystem::path& document, int document_fd, std::string_view recorded) {
  auto name = plain_file_name(recorded);
  if (!name) return std::unexpected(std::move(name.error()));
  std::filesystem::path target = document.parent_path() / *name;

  struct stat at_target {};
  // lstat does not follow links, so a symbolic link at the target counts as taken.
  if (::lstat(target.c_str(), &at_target) != 0) {
    if (errno == ENOENT) return target;
    return std::unexpected(platform::IoError::last_os_error());
  }
  struct stat open_file {};
  if (::fstat(document_fd, &open_file) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  // Same device and inode means the target already names the open document, for example through a
  // hard link, so no rename is needed.
  if (at_target.st_dev == open_file.st_dev && at_target.st_ino == open_file.st_ino)
    return std::nullopt;
  return std::unexpected(platform::IoError(
      platform::IoErrorKind::AlreadyExists,
      fmt::format("cannot give {} back its name: {} already exists",
                  quirepdf::cos::display_path(document), quirepdf::cos::display_path(target))));
}

}  // namespace numerengine::server
