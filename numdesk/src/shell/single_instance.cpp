/*
 * Decides under an exclusive flock on the socket's folder whether this process is the first
 * instance. It runs hand_over and then tries to connect. On success it writes the one signal byte
 * and reports kSignalled. When nothing is found, or a stale socket is refused and its file
 * removed, as_first runs and the process listens as kFirst. Any other failure gives kUnavailable
 * with a text for the user. The lock lasts until Claim returns, so to other starting instances the
 * check, removal and listen happen as one step.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io_error.hpp"
#include "platform/io_error_user_text.hpp"
#include "platform/pipe_name.hpp"
#include "platform/unique_fd.hpp"
#include "resources/utf8_text.hpp"

namespace numdesk {
namespace {

QString TextOf(const platform::IoError& error) { return TextFromUtf8(platform::user_text(error)); }

// Holds an exclusive lock on a folder while an instance looks for, or makes, its socket.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_.valid()) return;
    // The lock is retried after an interrupting signal. Any other error closes the descriptor, so
    // held() is false.
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        fd_.reset();
        return;
      }
    }
  }
  bool held() const { return fd_.valid(); }

 private:
  platform::UniqueFd fd_;  // closing it releases the lock
};

// No listener answers there: a socket file left by an instance that ended without removing it.
bool IsStale(const platform::IoError& error) {
  return error.kind() == platform::IoErrorKind::ConnectionRefused;
}

bool RemoveStaleSocket(const std::filesystem::path& path) {
  struct stat info {};
  // A missing path counts as removed. Only a socket file is unlinked: anything else at the path, a
  // symbolic link included since lstat does not follow it, makes this fail.
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISSOCK(info.st_mode) && ::unlink(path.c_str()) == 0;
}

}  // namespace

SingleInstance SingleInstance::Claim(const QString& name,
                                     const std::function<HandOverSignal()>& hand_over,
                                     const std::function<void()>& as_first) {
  auto socket_path = platform::socket_path_of_pipe_name(std::string(platform::kPipeNamePrefix) +
                                                        Utf8FromText(name));
  if (!socket_path) return {Outcome::kUnavailable, TextOf(socket_path.error()), nullptr};

  const FolderLock lock(socket_path->parent_path());
  if (!lock.held())
    return {Outcome::kUnavailable, TextOf(platform::IoError::last_os_error()), nullptr};
  // The task is queued before the running instance is woken, so it finds the task when the byte
  // arrives.
  const HandOverSignal handed_over = hand_over();

  auto running = platform::LocalStream::connect(*socket_path);
  if (running) {
    const auto signal = static_cast<std::uint8_t>(handed_over);
    if (auto sent = running->write_all(std::span(&signal, 1)); !sent)
      return {Outcome::kUnavailable, TextOf(sent.error()), nullptr};
    return {Outcome::kSignalled, {}, nullptr};
  }
  // Errors other than "not there" and "refused", such as a denied permission, end single-instance
  // handling.
  if (running.error().kind() != platform::IoErrorKind::NotFound && !IsStale(running.error()))
    return {Outcome::kUnavailable, TextOf(running.error()), nullptr};
  if (IsStale(running.error()) && !RemoveStaleSocket(*socket_path))
    return {Outcome::kUnavailable,
            QStringLiteral("%1 is in the way").arg(TextFromUtf8(socket_path->string())), nullptr};

  // This runs while the lock is held and before the socket exists, so no later start can connect
  // before old tasks are cleared.
  as_first();
  auto listener = platform::LocalListener::listen(*socket_path);
  if (!listener) return {Outcome::kUnavailable, TextOf(listener.error()), nullptr};
  return {Outcome::kFirst, {}, std::make_unique<platform::LocalListener>(std::move(*listener))};
}

}  // namespace numdesk
