#include "durable/journal_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "durable/journal_record.hpp"
#include "platform/record_file.hpp"

namespace quirepdf::durable {
namespace {

// A writer's claim on a file is a lock on this byte, far behind any entry.
constexpr off_t kClaimOffset = off_t{1} << 40;

off_t entry_offset(std::size_t index) { return static_cast<off_t>(index * kJournalSlotSize); }

bool set_entry_lock(int fd, std::size_t index, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = entry_offset(index);
  lock.l_len = static_cast<off_t>(kJournalSlotSize);
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

std::string JournalFile::name_of(unsigned number) {
  return "updates-" + std::to_string(number) + ".journal";
}

std::expected<JournalFile, platform::IoError> JournalFile::open(int folder, unsigned number,
                                                                bool create) {
  const std::string name = name_of(number);
  const char* file_name = name.c_str();
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  platform::UniqueFd fd(::openat(folder, file_name, flags));
  bool made = false;
  if (!fd.valid() && errno == ENOENT && create) {
    fd.reset(::openat(folder, file_name, flags | O_CREAT | O_EXCL, 0600));
    made = fd.valid();
    // Made by another writer meanwhile.
    if (!fd.valid() && errno == EEXIST) fd.reset(::openat(folder, file_name, flags));
  }
  if (!fd.valid()) return std::unexpected(platform::IoError::last_os_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  if (made && (info.st_mode & 07777) != 0600 && ::fchmod(fd.get(), 0600) == 0)
    info.st_mode = (info.st_mode & ~07777) | 0600;
  if (const auto why = platform::not_own_record(info))
    return std::unexpected(platform::IoError(platform::IoErrorKind::PermissionDenied,
                                             std::string(file_name) + " is " + std::string(*why)));
  // Its name reaches the disk before any record in it has to.
  if (made) (void)::fsync(folder);
  return JournalFile(std::move(fd), static_cast<std::uint64_t>(info.st_dev));
}

bool JournalFile::try_claim() const {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kClaimOffset;
  lock.l_len = 1;
  while (::fcntl(fd_.get(), F_OFD_SETLK, &lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::string_view JournalFile::read_all(JournalBytes& buffer) const {
  // Files seldom grow: one read of as much as the buffer holds, and more only when that read
  // came back full. The first read is sized from the file, a little more than it holds: each
  // page of memory that a start of the engine touches costs it, so no room is made on a guess.
  std::size_t start = buffer.capacity;
  if (start == 0) {
    struct stat info {};
    start = (::fstat(fd_.get(), &info) == 0 && info.st_size > 0
                 ? static_cast<std::size_t>(info.st_size)
                 : 0) +
            kJournalSlotSize;
  }
  std::size_t filled = 0;
  for (std::size_t want = start;; want *= 2) {
    if (buffer.capacity < want) {
      auto larger = std::make_unique_for_overwrite<char[]>(want);
      std::copy_n(buffer.bytes.get(), filled, larger.get());
      buffer.bytes = std::move(larger);
      buffer.capacity = want;
    }
    while (filled < want) {
      const ssize_t got = ::pread(fd_.get(), buffer.bytes.get() + filled, want - filled,
                                  static_cast<off_t>(filled));
      if (got < 0 && errno == EINTR) continue;
      const std::size_t asked = want - filled;
      if (got > 0) filled += static_cast<std::size_t>(got);
      // A regular file gives less than asked only at its end.
      if (got <= 0 || static_cast<std::size_t>(got) < asked) {
        buffer.size = filled;
        return {buffer.bytes.get(), buffer.size};
      }
    }
  }
}

std::string JournalFile::read_entry(std::size_t index) const {
  return platform::read_at(fd_.get(), static_cast<std::uint64_t>(entry_offset(index)),
                           kJournalSlotSize);
}

bool JournalFile::try_lock(std::size_t index) const {
  return set_entry_lock(fd_.get(), index, F_WRLCK);
}

void JournalFile::unlock(std::size_t index) const {
  (void)set_entry_lock(fd_.get(), index, F_UNLCK);
}

std::expected<void, platform::IoError> JournalFile::write_durably(std::size_t index,
                                                                  std::string_view bytes) const {
  // One call that returns once the bytes are on the disk; where the system cannot, a write
  // and a sync of the file's data.
  iovec part{const_cast<char*>(bytes.data()), bytes.size()};
  ssize_t written = ::pwritev2(fd_.get(), &part, 1, entry_offset(index), RWF_DSYNC);
  const bool synced = written >= 0;
  if (written < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS))
    written = ::pwrite(fd_.get(), bytes.data(), bytes.size(), entry_offset(index));
  if (written < 0) return std::unexpected(platform::IoError::last_os_error());
  if (static_cast<std::size_t>(written) != bytes.size())
    return std::unexpected(
        platform::IoError(platform::IoErrorKind::Other, "the journal could not be written whole"));
  if (!synced && ::fdatasync(fd_.get()) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  return {};
}

void JournalFile::cut_to(std::size_t count) const {
  (void)::ftruncate(fd_.get(), entry_offset(count));
}

std::expected<void, platform::IoError> JournalFile::lay_out(std::size_t count) const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  const auto have = static_cast<std::size_t>(info.st_size);
  const std::size_t want = count * kJournalSlotSize;
  if (have >= want) return {};
  // Written, not allocated: an allocated block that was never written is turned into a
  // written one by the first record in it, a change of the block map that needs the commit.
  const std::string empty(want - have, '\0');
  if (::pwrite(fd_.get(), empty.data(), empty.size(), static_cast<off_t>(have)) !=
      static_cast<ssize_t>(empty.size()))
    return std::unexpected(platform::IoError::last_os_error());
  if (::fdatasync(fd_.get()) != 0) return std::unexpected(platform::IoError::last_os_error());
  return {};
}

bool JournalFile::write_state(std::size_t index, std::string_view state) const {
  const off_t at = entry_offset(index) + static_cast<off_t>(journal_state_offset());
  return ::pwrite(fd_.get(), state.data(), state.size(), at) == static_cast<ssize_t>(state.size());
}

}  // namespace quirepdf::durable
