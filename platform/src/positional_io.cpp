/*
 * Reads, writes and copies byte ranges at explicit file offsets with pread, pwrite and
 * copy_file_range, so the descriptor's own file position is never moved. Each loop retries on
 * EINTR and carries on after a short transfer until the whole span is done. copy_range first lets
 * the kernel copy, then finishes any remainder through read_exact_at and write_all_at with a stack
 * buffer.
 */
#include "platform/positional_io.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace platform {

std::expected<bool, IoError> read_exact_at(int fd, std::uint64_t at,
                                           std::span<unsigned char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    // An interrupted call transferred nothing, so the same offset is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(IoError::last_os_error());
    // End of file before the span is full is a plain false rather than an error; the bytes read so
    // far stay in the span.
    if (got == 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::expected<void, IoError> write_all_at(int fd, std::uint64_t at,
                                          std::span<const unsigned char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::unexpected(IoError::last_os_error());
    done += static_cast<std::size_t>(put);
  }
  return {};
}

std::expected<void, IoError> copy_range(int from, std::uint64_t from_at, int to,
                                        std::uint64_t to_at, std::uint64_t length) {
  const auto ended = [] { return IoError(IoErrorKind::UnexpectedEof, "the source ended early"); };
  auto in = static_cast<off_t>(from_at);
  auto out = static_cast<off_t>(to_at);
  while (length > 0) {
    // The kernel advances in and out itself, so after a partial copy they already point past what
    // was copied.
    const ssize_t copied = ::copy_file_range(from, &in, to, &out, length, 0);
    if (copied < 0 && errno == EINTR) continue;
    // These errors mean the kernel cannot copy between these descriptors, for example across
    // filesystems; the buffered loop below takes over from the offsets already reached.
    if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL)) break;
    if (copied < 0) return std::unexpected(IoError::last_os_error());
    if (copied == 0) return std::unexpected(ended());
    length -= static_cast<std::uint64_t>(copied);
  }
  std::array<unsigned char, 64 * 1024> buffer{};
  while (length > 0) {
    // Pieces are at most 64 KiB: 150000 remaining bytes go as 65536, 65536, then 18928.
    const std::size_t part = std::min<std::uint64_t>(length, buffer.size());
    auto got = read_exact_at(from, static_cast<std::uint64_t>(in), std::span(buffer.data(), part));
    if (!got) return std::unexpected(std::move(got.error()));
    if (!*got) return std::unexpected(ended());
    if (auto put =
            write_all_at(to, static_cast<std::uint64_t>(out), std::span(buffer.data(), part));
        !put)
      return put;
    in += static_cast<off_t>(part);
    out += static_cast<off_t>(part);
    length -= part;
  }
  return {};
}

}  // namespace platform
