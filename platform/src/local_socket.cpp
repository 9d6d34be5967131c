/*
 * Connects to and listens on Unix-domain stream sockets that only the same effective user may use:
 * both sides read the peer's uid through SO_PEERCRED and refuse any other user. LocalListener
 * binds a socket file that is private from its first moment and records its device and inode. On
 * destruction it removes that file only while it is still the same one. LocalStream reads and
 * writes whole buffers, repeats calls a signal interrupted, and tells a clean close before any
 * byte from one in mid-read.
 */
#include "platform/local_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "platform/log.hpp"

namespace platform {
namespace {

constexpr const char* kTarget = "platform::local_socket";
constexpr int kBacklog = 16;

std::expected<sockaddr_un, IoError> address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The name must fit with its terminating NUL; a cut name would be another socket.
  if (text.empty() || text.size() >= sizeof(address.sun_path) ||
      text.find('\0') != std::string::npos)
    return std::unexpected(
        IoError(IoErrorKind::InvalidInput, fmt::format("\"{}\" is no socket path of 1 to {} bytes",
                                                       text, sizeof(address.sun_path) - 1)));
  // The zeroed address already holds the terminating NUL after the copied name.
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

std::expected<UniqueFd, IoError> new_socket() {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return std::unexpected(IoError::last_os_error());
  return fd;
}

std::expected<uid_t, IoError> peer_uid_of(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  // SO_PEERCRED gives the credentials the peer had when the connection was made.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return std::unexpected(IoError::last_os_error());
  return credentials.uid;
}

IoError foreign_peer(uid_t peer) {
  return IoError(IoErrorKind::PermissionDenied,
                 fmt::format("the peer runs as user {}, not as user {}", peer, ::geteuid()));
}

// A connect that a signal interrupted goes on by itself; wait for its outcome.
std::expected<void, IoError> finish_interrupted_connect(int fd) {
  pollfd waiting{fd, POLLOUT, 0};
  // A timeout of -1 waits without limit; POLLOUT turns up once the connection is set up or has
  // failed, and SO_ERROR then tells which.
  while (::poll(&waiting, 1, -1) < 0)
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  int error = 0;
  socklen_t length = sizeof(error);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    return std::unexpected(IoError::last_os_error());
  if (error != 0) return std::unexpected(IoError::from_errno(error));
  return {};
}

// Errors of accept that concern only the connection being accepted, not the listener.
bool is_connection_error(int error) {
  return error == ECONNABORTED || error == EPROTO || error == EPERM;
}

}  // namespace

std::expected<LocalStream, IoError> LocalStream::connect(const std::filesystem::path& socket_path) {
  auto address = address_of(socket_path);
  if (!address) return std::unexpected(std::move(address.error()));
  auto fd = new_socket();
  if (!fd) return std::unexpected(std::move(fd.error()));
  if (::connect(fd->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    // Only EINTR is followed up; any other failure, such as ENOENT for a missing socket file or
    // ECONNREFUSED when nothing listens, ends the call.
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
    if (auto finished = finish_interrupted_connect(fd->get()); !finished)
      return std::unexpected(std::move(finished.error()));
  }
  auto peer = peer_uid_of(fd->get());
  if (!peer) return std::unexpected(std::move(peer.error()));
  if (*peer != ::geteuid()) return std::unexpected(foreign_peer(*peer));
  return LocalStream(std::move(*fd), *peer);
}

std::expected<void, IoError> LocalStream::read_exact(std::span<std::uint8_t> buffer) {
  auto filled = read_exact_or_end(buffer);
  if (!filled) return std::unexpected(std::move(filled.error()));
  // Unlike read_exact_or_end, a close before the first byte is also an UnexpectedEof here.
  if (!*filled && !buffer.empty())
    return std::unexpected(IoError(IoErrorKind::UnexpectedEof, "the peer closed the connection"));
  return {};
}

std::expected<bool, IoError> LocalStream::read_exact_or_end(std::span<std::uint8_t> buffer) {
  bool started = false;
  while (!buffer.empty()) {
    const ssize_t count = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (count == 0) {
      // Returning false for a close before any byte lets read_frame tell a finished conversation
      // from a frame cut short; an empty buffer returns true without reading.
      if (!started) return false;
      return std::unexpected(IoError(IoErrorKind::UnexpectedEof, "the peer closed the connection"));
    }
    started = true;
    buffer = buffer.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

std::expected<void, IoError> LocalStream::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE, which becomes BrokenPipe,
    // instead of raising SIGPIPE; a partial send just moves the span on.
    const ssize_t count = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

std::expected<void, IoError> LocalStream::write_all(std::string_view bytes) {
  return write_all(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<LocalListener, IoError> LocalListener::listen(
    const std::filesystem::path& socket_path) {
  auto address = address_of(socket_path);
  if (!address) return std::unexpected(std::move(address.error()));
  auto fd = new_socket();
  if (!fd) return std::unexpected(std::move(fd.error()));
  // bind gives the socket file the socket's own mode (less the umask), so the file is private
  // from its first moment. A chmod by name after bind would follow whatever a user who owns the
  // folder had put at that name by then.
  if (::fchmod(fd->get(), 0600) != 0 ||
      ::bind(fd->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
    return std::unexpected(IoError::last_os_error());
  // The device and inode of the new socket file are recorded so remove_socket_file can tell it
  // from anything later put at that name. If this lstat or listen fails, the just-bound file is
  // unlinked so no dead socket file stays behind.
  struct stat info {};
  if (::lstat(socket_path.c_str(), &info) != 0 || ::listen(fd->get(), kBacklog) != 0) {
    const IoError error = IoError::last_os_error();
    ::unlink(socket_path.c_str());
    return std::unexpected(error);
  }
  return LocalListener(std::move(*fd), socket_path, info.st_dev, info.st_ino);
}

// The moved-from listener keeps an empty path, so its destructor removes nothing.
LocalListener::LocalListener(LocalListener&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})),
      device_(other.device_),
      inode_(other.inode_) {}

LocalListener& LocalListener::operator=(LocalListener&& other) noexcept {
  if (this != &other) {
    // The socket file this listener made goes first, before the other's is taken over.
    remove_socket_file();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

LocalListener::~LocalListener() { remove_socket_file(); }

// Removes the socket file only while it is still the one this listener made.
void LocalListener::remove_socket_file() noexcept {
  if (path_.empty()) return;
  struct stat info {};
  // lstat does not follow links, so a link now at the name never matches; an error such as ENOENT
  // leaves the name alone.
  if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
    ::unlink(path_.c_str());
  path_.clear();
}

std::expected<LocalStream, IoError> LocalListener::accept() {
  while (true) {
    UniqueFd client(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) {
      // A signal, or a failure of the pending connection alone, restarts the wait; other errors
      // such as EMFILE end the call.
      if (errno == EINTR || is_connection_error(errno)) continue;
      return std::unexpected(IoError::last_os_error());
    }
    auto peer = peer_uid_of(client.get());
    if (!peer) {
      LOG_WARN(kTarget, "Dropped a client on {} whose user is unknown: {}", path_.string(),
               peer.error().text());
      // A client whose credentials cannot be read is logged and dropped rather than returned, so
      // accept goes on serving the others.
      continue;
    }
    if (*peer == ::geteuid()) return LocalStream(std::move(client), *peer);
    // A client of another user is logged and dropped, and the loop waits for the next connection.
    LOG_WARN(kTarget, "Refused a client on {}: {}", path_.string(), foreign_peer(*peer).text());
  }
}

}  // namespace platform
