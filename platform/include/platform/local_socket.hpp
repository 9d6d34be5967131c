#pragma once
// Local stream sockets in place of Windows named pipes. Both ends check that the peer runs as
// the same user, every descriptor is close-on-exec, and writing to a closed peer is an error
// value, never SIGPIPE. Reads and writes block and retry interrupted calls.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace platform {

// One connected end whose peer runs as this user.
class LocalStream {
 public:
  // Connects to a listening socket; a missing socket file gives NotFound.
  static std::expected<LocalStream, IoError> connect(const std::filesystem::path& socket_path);

  // Fills the whole buffer; the peer closing first gives UnexpectedEof.
  std::expected<void, IoError> read_exact(std::span<std::uint8_t> buffer);
  // The same, but the peer closing before the first byte is no error: false then, true once
  // the buffer is full. Closing after some bytes have come still gives UnexpectedEof.
  std::expected<bool, IoError> read_exact_or_end(std::span<std::uint8_t> buffer);
  // Writes every byte; a closed peer gives BrokenPipe (or ConnectionReset).
  std::expected<void, IoError> write_all(std::span<const std::uint8_t> bytes);
  std::expected<void, IoError> write_all(std::string_view bytes);

  uid_t peer_uid() const noexcept { return peer_uid_; }
  int fd() const noexcept { return fd_.get(); }

 private:
  friend class LocalListener;
  LocalStream(UniqueFd fd, uid_t peer_uid) : fd_(std::move(fd)), peer_uid_(peer_uid) {}
  UniqueFd fd_;
  uid_t peer_uid_;
};

// A listening socket bound to a path of its own. The path must not exist yet; the socket
// file gets mode 0600 and is removed again when the listener goes.
class LocalListener {
 public:
  static std::expected<LocalListener, IoError> listen(const std::filesystem::path& socket_path);

  LocalListener(LocalListener&& other) noexcept;
  LocalListener& operator=(LocalListener&& other) noexcept;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  ~LocalListener();

  // Waits for the next client of this user; clients of other users are logged and dropped.
  std::expected<LocalStream, IoError> accept();

  const std::filesystem::path& path() const noexcept { return path_; }
  int fd() const noexcept { return fd_.get(); }

 private:
  LocalListener(UniqueFd fd, std::filesystem::path path, dev_t device, ino_t inode)
      : fd_(std::move(fd)), path_(std::move(path)), device_(device), inode_(inode) {}
  void remove_socket_file() noexcept;

  UniqueFd fd_;
  std::filesystem::path path_;  // empty once moved from
  dev_t device_;
  ino_t inode_;
};

}  // namespace platform
