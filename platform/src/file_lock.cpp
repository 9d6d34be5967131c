/*
 * Takes and drops open file description locks (F_OFD_SETLK) covering a whole file. Each is held by
 * a move-only FileLock per lock kind, which unlocks on release, reassignment or destruction but
 * never closes the descriptor it was given. try_take asks once and never waits, while take_within
 * repeats it until a deadline. The lock belongs to the open file description, so a separately
 * opened descriptor on the same file conflicts with it even inside this process.
 */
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

IoError lock_failure(int error_number, LockKind kind) {
  // EAGAIN or EACCES means a conflicting lock exists; EBADF means the lock kind needs an access
  // mode the descriptor was not opened with.
  if (error_number == EAGAIN || error_number == EACCES)
    return IoError(IoErrorKind::WouldBlock, "another program holds a lock on the file");
  if (error_number == EBADF)
    return IoError(IoErrorKind::PermissionDenied, kind == LockKind::Write
                                                      ? "the file is open for reading only"
                                                      : "the file is open for writing only");
  return IoError::from_errno(error_number);
}

constexpr short lock_type(LockKind kind) { return kind == LockKind::Write ? F_WRLCK : F_RDLCK; }

}  // namespace

template <LockKind kind>
std::expected<FileLock<kind>, IoError> FileLock<kind>::try_take(int fd) {
  if (const int failed = set_lock(fd, lock_type(kind)); failed != 0)
    return std::unexpected(lock_failure(failed, kind));
  return FileLock(fd);
}

template <LockKind kind>
std::expected<FileLock<kind>, IoError> FileLock<kind>::take_within(
    int fd, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Pauses run 1, 2, 4, 8, 16 and 32 ms, then 50 ms each; a try follows every pause, so the last
  // one can come up to one pause after patience runs out.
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

template <LockKind kind>
FileLock<kind>::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

template <LockKind kind>
FileLock<kind>& FileLock<kind>::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

template <LockKind kind>
FileLock<kind>::~FileLock() {
  release();
}

template <LockKind kind>
void FileLock<kind>::release() noexcept {
  if (fd_ >= 0) (void)set_lock(fd_, F_UNLCK);
  fd_ = -1;
}

template class FileLock<LockKind::Write>;
template class FileLock<LockKind::Read>;

}  // namespace platform
