/*
 * Guards a change of a document against other writers of the same file. LockedDocument::take holds
 * the write lock and, only once it is held, records the file's device, inode, size and
 * modification time through state_of. expect compares a state recorded earlier with that one and
 * refuses a file that was changed or replaced in between. cut and refresh read the state again
 * after the holder's own changes, so that later checks match them.
 */
#include "cos/document_lock.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include <string>

namespace quirepdf::cos {

platform::IoError changed_after_stamp(std::string_view shown) {
  return platform::IoError(platform::IoErrorKind::Other,
                           std::string(shown) +
                               " changed after it was stamped (another program or engine wrote "
                               "to it, or replaced it); nothing was saved: stamp it again");
}

std::expected<FileState, platform::IoError> state_of(const platform::File& file) {
  struct stat info {};
  // Device and inode tell a replaced file apart even at equal size and time, and the nanosecond
  // part of the modification time catches writes within the same second.
  if (::fstat(file.fd(), &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  return FileState{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec,
                   info.st_mtim.tv_nsec};
}

platform::Result<LockedDocument> LockedDocument::take(const platform::File& file, Wait wait) {
  auto taken = wait == Wait::Patiently
                   ? platform::WriteLock::take_within(file.fd(), kDocumentLockPatience)
                   : platform::WriteLock::try_take(file.fd());
  std::optional<platform::WriteLock> lock;
  if (taken) {
    lock = std::move(*taken);
  } else if (taken.error().kind() == platform::IoErrorKind::WouldBlock) {
    return platform::fail(
        platform::IoError(platform::IoErrorKind::WouldBlock,
                          "another save of this document is under way, or another program "
                          "holds a lock on it"),
        "Lock the document for its update.");
  }
  // Otherwise open for reading only (or on a file system without such locks): the write
  // itself is refused, which the caller answers.
  // Read only once the lock is held: what is decided on it stays true until the lock goes.
  auto state = state_of(file);
  if (!state) return platform::fail(std::move(state.error()), "Look at the document.");
  return LockedDocument(std::move(lock), *state);
}

platform::Result<void> LockedDocument::expect(const std::optional<FileState>& expected,
                                              std::string_view shown) const {
  // An empty expected state fails just as a different one does.
  if (expected && *expected == state_) return {};
  return platform::fail(changed_after_stamp(shown));
}

std::expected<void, platform::IoError> LockedDocument::cut(const platform::File& file,
                                                           std::uint64_t length) {
  // ftruncate takes a signed off_t, so a length above its maximum is refused as EFBIG rather than
  // turned negative.
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return std::unexpected(platform::IoError::from_errno(EFBIG));
  if (::ftruncate(file.fd(), static_cast<off_t>(length)) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  if (auto synced = file.sync_data(); !synced) return synced;
  // Reading the state again after the cut keeps state_ at the new size and time, so a later expect
  // does not take this holder's own cut for another writer's change.
  return refresh(file);
}

std::expected<void, platform::IoError> LockedDocument::refresh(const platform::File& file) {
  auto state = state_of(file);
  if (!state) return std::unexpected(std::move(state.error()));
  state_ = *state;
  return {};
}

}  // namespace quirepdf::cos
