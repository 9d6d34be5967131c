/*
 * Wraps a POSIX descriptor in File, whose operations return std::expected so that each failure
 * arrives as an IoError built from errno. Documents are opened only once they prove to be regular
 * files, and they fall back to read-only access when read-write fails. New files are made with
 * O_EXCL so an existing name is never taken over. FreshFile pairs such a file with an OwnedFile
 * that unlinks the path unless it is released. The I/O methods are thin loops over read, write,
 * lseek, fstat, ftruncate and fsync that repeat calls a signal interrupted.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/saturate.hpp"

namespace platform {
namespace {

// Opens without blocking (a FIFO would wait for a writer), then insists on a regular file.
std::expected<UniqueFd, IoError> open_regular(const std::filesystem::path& path, int access) {
  // O_CLOEXEC keeps the descriptor out of child programs, and O_NOCTTY keeps a terminal device
  // from becoming the controlling terminal.
  UniqueFd fd(::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return std::unexpected(IoError::last_os_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(IoError::last_os_error());
  // Folders, devices, FIFOs and sockets are all refused as PermissionDenied, so callers see one
  // kind of error for anything that is not a document.
  if (!S_ISREG(info.st_mode))
    return std::unexpected(IoError(IoErrorKind::PermissionDenied, "not a regular file"));
  // O_NONBLOCK was wanted only for the open itself; clearing it restores ordinary blocking
  // behaviour, and a failure of either fcntl call fails the whole open.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return std::unexpected(IoError::last_os_error());
  return fd;
}

}  // namespace

std::expected<File, IoError> File::open_document(const std::filesystem::path& path) {
  // Any failure of the read-write attempt, not only a permission error, falls through to
  // read-only; that first error is discarded, and the caller sees only the read-only outcome.
  if (auto read_write = open_regular(path, O_RDWR)) return File(std::move(*read_write), true);
  return open_read_only(path);
}

std::expected<File, IoError> File::open_read_only(const std::filesystem::path& path) {
  auto read_only = open_regular(path, O_RDONLY);
  if (!read_only) return std::unexpected(std::move(read_only.error()));
  return File(std::move(*read_only), false);
}

std::expected<File, IoError> File::reopen_read_only() const {
  // Opening the /proc path of this descriptor reaches the same file even after a rename, but
  // yields a new, separate open file description with read-only access.
  return open_read_only(descriptor_path());
}

std::string File::descriptor_path() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

std::expected<File, IoError> File::create_new(const std::filesystem::path& path, unsigned mode) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
  if (!fd.valid()) return std::unexpected(IoError::last_os_error());
  // Unlike the open's mode argument, fchmod is not reduced by the umask; only permission, setuid,
  // setgid and sticky bits are kept, so 0100644 becomes 0644.
  if (::fchmod(fd.get(), static_cast<mode_t>(mode & 07777)) != 0) {
    const IoError failure = IoError::last_os_error();
    ::unlink(path.c_str());  // made by the open above, with O_EXCL: ours to take back
    return std::unexpected(failure);
  }
  return File(std::move(fd), true);
}

std::expected<FreshFile, IoError> File::create_unique(const std::filesystem::path& folder,
                                                      std::string_view prefix) {
  // mkostemp overwrites the six trailing X characters in place, so name ends up holding the path
  // that was actually created.
  std::string name = (folder / prefix).native() + "XXXXXX";
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(IoError::last_os_error());
  return FreshFile{File(std::move(fd), true), OwnedFile(std::move(name))};
}

std::expected<FreshFile, IoError> create_fresh_file(
    const std::function<std::filesystem::path()>& draw_name, int draws) {
  // Only a name clash is retried, and at most draws names are tried: with draws of 3 the third
  // AlreadyExists is returned, and draws of 1 or less allows a single attempt.
  for (int draw = 1;; ++draw) {
    std::filesystem::path path = draw_name();
    auto file = File::create_new(path, 0600);
    if (file) return FreshFile{std::move(*file), OwnedFile(std::move(path))};
    if (file.error().kind() != IoErrorKind::AlreadyExists || draw >= draws)
      return std::unexpected(std::move(file.error()));
  }
}

std::filesystem::path temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::filesystem::path folder = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
  // If no absolute form can be built, the folder is returned as given, possibly relative.
  return absolute.empty() ? folder : absolute;
}

std::expected<unsigned, IoError> File::mode() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return std::unexpected(IoError::last_os_error());
  return static_cast<unsigned>(info.st_mode & 07777);
}

std::expected<std::size_t, IoError> File::read(std::span<char> buffer) {
  while (true) {
    const ssize_t count = ::read(fd_.get(), buffer.data(), buffer.size());
    // A count of 0 means end of file or an empty buffer; a call a signal cut short before any byte
    // moved is simply issued again.
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

std::expected<std::size_t, IoError> File::write(std::string_view bytes) {
  while (true) {
    const ssize_t count = ::write(fd_.get(), bytes.data(), bytes.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

std::expected<void, IoError> File::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    auto count = write(bytes);
    if (!count) return std::unexpected(std::move(count.error()));
    if (*count == 0)
      return std::unexpected(IoError(IoErrorKind::WriteZero, "failed to write whole buffer"));
    bytes.remove_prefix(*count);
  }
  return {};
}

std::expected<std::uint64_t, IoError> File::seek(std::int64_t offset, int whence) {
  const off_t position = ::lseek(fd_.get(), static_cast<off_t>(offset), whence);
  if (position < 0) return std::unexpected(IoError::last_os_error());
  return static_cast<std::uint64_t>(position);
}

std::expected<std::uint64_t, IoError> File::size() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return std::unexpected(IoError::last_os_error());
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t File::bytes_held() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return 0;
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  // st_blocks counts 512-byte units, so a sparse file of 1048576 bytes with 8 blocks allocated
  // reports 4096; a failed fstat counts as 0.
  const std::uint64_t allocated = saturating_mul(
      static_cast<std::uint64_t>(std::max<blkcnt_t>(info.st_blocks, 0)), std::uint64_t{512});
  return std::min(size, allocated);
}

std::expected<void, IoError> File::set_len(std::uint64_t length) {
  // A length beyond off_t would turn negative in the cast, so it is refused as EFBIG before
  // ftruncate sees it.
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return std::unexpected(IoError::from_errno(EFBIG));
  if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0)
    return std::unexpected(IoError::last_os_error());
  return {};
}

std::expected<void, IoError> File::sync() {
  if (::fsync(fd_.get()) != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

std::expected<void, IoError> File::sync_data() const {
  // fdatasync flushes the data plus only the metadata needed to read it back, so it may skip
  // timestamps that sync would flush.
  if (::fdatasync(fd_.get()) != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

}  // namespace platform
