/*
 * Reads a document's file state through fstat or stat and holds the document's lock for a change.
 * LockedDocument::take takes a write lock on a writable file or a read lock otherwise, either
 * waiting or not, and only then records the state. expect, still_named and expect_at compare that
 * state with a stamp taken earlier and with what the path names now. cut truncates and syncs the
 * file, then refresh reads the state again so later checks see the file as this holder left it.
 */
#include "durable/document_lock.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include <string>

namespace quirepdf::durable {

platform::IoError changed_after_stamp(std::string_view shown) {
  return platform::IoError(platform::IoErrorKind::Other,
                           std::string(shown) +
                               " changed after it was stamped (another program or engine wrote "
                               "to it, or replaced it); nothing was saved: stamp it again");
}

namespace {

// Device and inode name the file; size, change time to the nanosecond and link count are what
// unchanged_since compares.
FileState state_from(const struct stat& info) {
  return FileState{static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size),
                   info.st_mtim.tv_sec,
                   info.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(info.st_nlink)};
}

}  // namespace

std::expected<FileState, platform::IoError> state_of(const platform::File& file) {
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  return state_from(info);
}

std::expected<FileState, platform::IoError> state_at(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows symbolic links, so a path that is a link reports the file it leads to.
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  return state_from(info);
}

namespace {

template <class Lock>
std::expected<Lock, platform::IoError> take_lock(const platform::File& file,
                                                 LockedDocument::Wait wait) {
  // Patiently waits up to kDocumentLockPatience; NotAtAll tries only once.
  return wait == LockedDocument::Wait::Patiently
             ? Lock::take_within(file.fd(), kDocumentLockPatience)
             : Lock::try_take(file.fd());
}

// Holds `taken` when it was taken; fails when another holds the file. Any other failure (a
// file system without such locks) holds nothing, and the change goes on as it would there.
template <class Lock>
platform::Result<void> keep(std::expected<Lock, platform::IoError> taken,
                            std::optional<Lock>& held) {
  if (taken) {
    held = std::move(*taken);
  } else if (taken.error().kind() == platform::IoErrorKind::WouldBlock) {
    return platform::fail(
        platform::IoError(platform::IoErrorKind::WouldBlock,
                          "another save of this document is under way, or another program "
                          "holds a lock on it"),
        "Lock the document for its update.");
  }
  return {};
}

}  // namespace

platform::Result<LockedDocument> LockedDocument::take(const platform::File& file, Wait wait) {
  std::optional<platform::WriteLock> lock;
  std::optional<platform::ReadLock> read_lock;
  // A writable file gets the exclusive write lock and a read-only file gets a read lock, so
  // locked() is true only in the first case.
  auto held = file.writable() ? keep(take_lock<platform::WriteLock>(file, wait), lock)
                              : keep(take_lock<platform::ReadLock>(file, wait), read_lock);
  if (!held) return std::unexpected(std::move(held.error()));
  // Read only once the lock is held: what is decided on it stays true until the lock goes.
  auto state = state_of(file);
  if (!state) return platform::fail(std::move(state.error()), "Look at the document.");
  return LockedDocument(std::move(lock), std::move(read_lock), *state);
}

platform::Result<void> LockedDocument::expect(const std::optional<FileState>& expected,
                                              std::string_view shown) const {
  // A missing stamp counts as changed, so no change goes ahead without one.
  if (expected && state_.unchanged_since(*expected)) return {};
  return platform::fail(changed_after_stamp(shown));
}

platform::Result<void> LockedDocument::expect_at(const std::optional<FileState>& expected,
                                                 const std::filesystem::path& path,
                                                 std::string_view shown) const {
  // The state is checked first; the path is looked up only when the file is unchanged.
  if (auto same = expect(expected, shown); !same) return same;
  return still_named(path, shown);
}

platform::Result<void> LockedDocument::still_named(const std::filesystem::path& path,
                                                   std::string_view shown) const {
  auto named = state_at(path);
  if (!named) return platform::fail(std::move(named.error()), "Look at " + std::string(shown));
  // Only device and inode are compared. A name that now leads to another file fails even when the
  // locked file itself is unchanged.
  if (named->identity() != state_.identity())
    return platform::fail(platform::IoError(
        platform::IoErrorKind::Other,
        std::string(shown) + " was moved or replaced while this change waited for it; nothing "
                             "was changed"));
  return {};
}

std::expected<void, platform::IoError> LockedDocument::cut(const platform::File& file,
                                                           std::uint64_t length) {
  // A length beyond what off_t holds is refused as EFBIG before ftruncate sees it.
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return std::unexpected(platform::IoError::from_errno(EFBIG));
  if (::ftruncate(file.fd(), static_cast<off_t>(length)) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  if (auto synced = file.sync_data(); !synced) return synced;
  // The cut changes size and change time, so state_ is read again to describe the file as it now
  // is.
  return refresh(file);
}

std::expected<void, platform::IoError> LockedDocument::refresh(const platform::File& file) {
  auto state = state_of(file);
  if (!state) return std::unexpected(std::move(state.error()));
  state_ = *state;
  return {};
}

}  // namespace quirepdf::durable
