#include "platform/file_lock.hpp"

#include <fcntl.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace platform {
namespace {

int set_lock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // from the start to whatever the end becomes
  while (true) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

IoError lock_failure(int error_number) {
  if (error_number == EAGAIN || error_number == EACCES)
    return IoError(IoErrorKind::WouldBlock, "another program holds a lock on the file");
  if (error_number == EBADF)
    return IoError(IoErrorKind::PermissionDenied, "the file is open for reading only");
  return IoError::from_errno(error_number);
}

}  // namespace

std::expected<WriteLock, IoError> WriteLock::try_take(int fd) {
  if (const int failed = set_lock(fd, F_WRLCK); failed != 0)
    return std::unexpected(lock_failure(failed));
  return WriteLock(fd);
}

std::expected<WriteLock, IoError> WriteLock::take_within(int fd,
                                                         std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    auto lock = try_take(fd);
    if (lock || lock.error().kind() != IoErrorKind::WouldBlock ||
        std::chrono::steady_clock::now() >= deadline)
      return lock;
    // No lock call waits with a time limit: look again, less often the longer it takes.
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

WriteLock::WriteLock(WriteLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

WriteLock& WriteLock::operator=(WriteLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

WriteLock::~WriteLock() { release(); }

void WriteLock::release() noexcept {
  if (fd_ >= 0) (void)set_lock(fd_, F_UNLCK);
  fd_ = -1;
}

}  // namespace platform
