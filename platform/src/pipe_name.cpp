/*
 * Turns a pipe name into a Unix socket path. A name that starts with kPipeNamePrefix, in any ASCII
 * case, becomes a file in a private folder of the current user. Any other name is used as a path
 * as it stands. The folder is made if it is missing and, new or found, is checked to be a real
 * folder owned by this user with no access for others.
 */
#include "platform/pipe_name.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "platform/ascii_case.hpp"

namespace platform {
namespace {

bool is_plain_file_name(std::string_view name) {
  // The two-character view holds both the slash and a NUL; a plain "/\0" literal would end at the
  // NUL and search for the slash alone.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

// Another user could have made the folder first, or made it a link; only our own closed
// folder keeps other users from our sockets.
std::expected<void, IoError> check_private_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(IoError::last_os_error());
  if (!S_ISDIR(info.st_mode))
    return std::unexpected(
        IoError(IoErrorKind::PermissionDenied, fmt::format("{} is not a folder", folder.string())));
  if (info.st_uid != ::geteuid())
    return std::unexpected(IoError(IoErrorKind::PermissionDenied,
                                   fmt::format("{} belongs to user {}, not to user {}",
                                               folder.string(), info.st_uid, ::geteuid())));
  // Any group or other bit fails the check: mode 0750 leaves 050 after masking with 077.
  if ((info.st_mode & 077) != 0)
    return std::unexpected(IoError(IoErrorKind::PermissionDenied,
                                   fmt::format("{} may be entered by other users (mode {:o})",
                                               folder.string(), info.st_mode & 07777)));
  return {};
}

std::expected<std::filesystem::path, IoError> private_runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative XDG_RUNTIME_DIR falls back to a per-user folder under /tmp.
  const std::filesystem::path folder =
      runtime != nullptr && runtime[0] == '/'
          ? std::filesystem::path(runtime) / "numerel"
          : std::filesystem::path(fmt::format("/tmp/numerel-{}", ::geteuid()));
  // EEXIST is accepted: a folder already there goes through the same check below as a new one.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the owner needs all three.
    if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(IoError::last_os_error());
  } else if (errno != EEXIST) {
    return std::unexpected(IoError::last_os_error());
  }
  if (auto checked = check_private_folder(folder); !checked)
    return std::unexpected(std::move(checked.error()));
  return folder;
}

std::expected<std::filesystem::path, IoError> socket_path_of_pipe_name(std::string_view pipe_name) {
  if (pipe_name.size() < kPipeNamePrefix.size() ||
      !equal_ignoring_ascii_case(pipe_name.substr(0, kPipeNamePrefix.size()), kPipeNamePrefix))
    return std::filesystem::path(std::string(pipe_name));
  const std::string_view name = pipe_name.substr(kPipeNamePrefix.size());
  if (!is_plain_file_name(name))
    return std::unexpected(
        IoError(IoErrorKind::InvalidInput,
                fmt::format("the pipe name \"{}\" does not end in a plain file name", pipe_name)));
  auto folder = private_runtime_folder();
  if (!folder) return std::unexpected(std::move(folder.error()));
  return *folder / std::string(name);
}

}  // namespace platform
