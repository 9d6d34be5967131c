/*
 * Creates folders and files that only their owner may use, and strips group and other bits from
 * existing ones. The open uses O_NOFOLLOW and O_NONBLOCK, so a final symlink is not followed and a
 * FIFO does not block.
 */
#include "settings/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.hpp"

namespace numdesk {
namespace {

constexpr mode_t kOwnerBits = 0700;

// Through the descriptor: the file that was opened is the one narrowed.
void NarrowOpen(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) return;
  // Example: mode 0644 becomes 0600.
  if ((info.st_mode & 077) != 0) (void)::fchmod(fd, info.st_mode & kOwnerBits);
}

void Narrow(const std::filesystem::path& path, int create_flags) {
  const platform::UniqueFd fd(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | create_flags, 0600));
  if (fd.valid()) NarrowOpen(fd.get());
}

}  // namespace

bool MakePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    // Each prefix is made in turn with mode 0700; an existing one is accepted, and the final stat
    // checks that the whole path is a folder.
    if (::mkdir(made.c_str(), kOwnerBits) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void NarrowToOwner(const std::filesystem::path& path) { Narrow(path, 0); }

void MakePrivateFile(const std::filesystem::path& path) { Narrow(path, O_CREAT); }

}  // namespace numdesk
