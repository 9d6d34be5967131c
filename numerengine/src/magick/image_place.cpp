/*
 * Pins down where an opened image lives so its folder can be used later. place_of records the
 * absolute requested path and the open file's identity. A symbolic link is resolved through the
 * descriptor's kernel path, not by reading the link. The containing folder is then opened, and the
 * name in it must be a regular file with the identity of what was opened. A file moved or replaced
 * in between is refused.
 */
#include "magick/image_place.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include "cos/save.hpp"

namespace numerengine::magick {
namespace {

using quirepdf::cos::display_path;

}  // namespace

platform::Result<ImagePlace> place_of(const std::filesystem::path& requested,
                                      const platform::File& opened) {
  const std::string shown = display_path(requested);
  std::error_code error;
  std::filesystem::path real = std::filesystem::absolute(requested, error);
  if (error)
    return platform::fail(platform::IoError::from_errno(error.value()),
                          fmt::format("failed to find the absolute path of {}", shown));
  struct stat file {};
  struct stat entry {};
  // fstat describes what was opened, while lstat describes the entry at the path itself, so a link
  // shows up as a link.
  if (::fstat(opened.fd(), &file) != 0 || ::lstat(real.c_str(), &entry) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to look up {}", shown));

  ImagePlace place;
  place.requested = real;
  place.file = FileIdentity::of(file);
  if (S_ISLNK(entry.st_mode)) {
    // The kernel's name of the open file: the link resolved once, to what was opened.
    place.through_link = true;
    real = std::filesystem::read_symlink(opened.descriptor_path(), error);
    if (error || !real.is_absolute())
      return platform::fail(platform::IoError::from_errno(error ? error.value() : ENOENT),
                            fmt::format("failed to find the file that {} links to", shown));
  }
  place.folder_path = real.parent_path();
  place.name = real.filename().string();
  place.folder.reset(::open(place.folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!place.folder.valid())
    return platform::fail(
        platform::IoError::last_os_error(),
        fmt::format("failed to open the folder {}", display_path(place.folder_path)));
  struct stat there {};
  // AT_SYMLINK_NOFOLLOW keeps a link now standing in the file's place from being followed. The
  // identity comparison catches a different file under the same name.
  if (::fstatat(place.folder.get(), place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(there.st_mode) || FileIdentity::of(there) != place.file)
    return platform::fail(platform::IoError(
        platform::IoErrorKind::Other,
        fmt::format("{} was moved or replaced while it was being opened", display_path(real))));
  return place;
}

}  // namespace numerengine::magick
