/*
 * Makes the run's private print folder with mkdtemp and keeps a descriptor to it, so new files are
 * opened relative to that folder with openat; the whole tree is removed when the path's owner
 * goes.
 */
#include "runs/print_folder.hpp"

#include <fcntl.h>
#include <stdlib.h>

#include <string>

#include "platform/file.hpp"

namespace numdesk {

std::expected<PrintFolder, platform::IoError> PrintFolder::Create() {
  std::string name = (platform::temporary_folder() / "numerel-print-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the name must be a writable buffer that ends
  // in them.
  if (::mkdtemp(name.data()) == nullptr)  // mode 0700, a name nobody had
    return std::unexpected(platform::IoError::last_os_error());
  PrintFolder folder;
  // Set before the open, so a failing open still has the new folder removed when `folder` goes.
  folder.path_.reset(new std::filesystem::path(name));
  folder.folder_.reset(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.folder_.valid()) return std::unexpected(platform::IoError::last_os_error());
  return folder;
}

void PrintFolder::RemoveAll::operator()(std::filesystem::path* path) const noexcept {
  // Errors are dropped, since a destructor has nowhere to report them.
  std::error_code ignored;
  std::filesystem::remove_all(*path, ignored);
  delete path;
}

std::expected<platform::UniqueFd, platform::IoError> PrintFolder::CreateFile(
    std::string_view name) const {
  platform::UniqueFd file(::openat(folder_.get(), std::string(name).c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return std::unexpected(platform::IoError::last_os_error());
  return file;
}

}  // namespace numdesk
