#pragma once
// A write lock on a whole open file (an open-file-description lock): whoever holds it is the
// one writer of that file, by whatever name it was opened, in this process or another. Another
// holder of any lock on the file (a reader with a read lock included) keeps it from being taken.
// The lock goes with the open file or with this object, whichever goes first.
#include <chrono>
#include <expected>

#include "platform/io_error.hpp"

namespace platform {

class WriteLock {
 public:
  // Takes the lock on the file open at `fd` now, or fails with WouldBlock while another holds
  // a lock on it. A file open for reading only cannot be locked for writing (PermissionDenied).
  static std::expected<WriteLock, IoError> try_take(int fd);
  // Waits at most `patience` for the lock.
  static std::expected<WriteLock, IoError> take_within(int fd, std::chrono::milliseconds patience);

  WriteLock(WriteLock&& other) noexcept;
  WriteLock& operator=(WriteLock&& other) noexcept;
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  ~WriteLock();

 private:
  explicit WriteLock(int fd) : fd_(fd) {}
  void release() noexcept;
  int fd_ = -1;  // borrowed: the file's owner keeps it open for longer than the lock
};

}  // namespace platform
