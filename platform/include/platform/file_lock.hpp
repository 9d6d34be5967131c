#pragma once
// A lock on a whole open file (an open-file-description lock), by whatever name the file was
// opened, in this process or another. A write lock makes its holder the one writer of the file:
// another holder of any lock on it (a reader with a read lock included) keeps it from being
// taken. A read lock keeps every writer out while it is held, and may be shared with readers.
// The lock goes with the open file or with this object, whichever goes first.
#include <chrono>
#include <expected>

#include "platform/io_error.hpp"

namespace platform {

enum class LockKind { Read, Write };

template <LockKind kind>
class FileLock {
 public:
  // Takes the lock on the file open at `fd` now, or fails with WouldBlock while another holds
  // a lock that excludes it. A file open for reading only cannot be locked for writing
  // (PermissionDenied), nor one open for writing only for reading.
  static std::expected<FileLock, IoError> try_take(int fd);
  // Waits at most `patience` for the lock.
  static std::expected<FileLock, IoError> take_within(int fd, std::chrono::milliseconds patience);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  void release() noexcept;
  int fd_ = -1;  // borrowed: the file's owner keeps it open for longer than the lock
};

using WriteLock = FileLock<LockKind::Write>;
using ReadLock = FileLock<LockKind::Read>;

extern template class FileLock<LockKind::Write>;
extern template class FileLock<LockKind::Read>;

}  // namespace platform
