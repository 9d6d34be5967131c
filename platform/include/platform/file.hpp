#pragma once
// A document file: a regular file opened for reading and writing when allowed, else for
// reading only. Other processes may read, write and delete it meanwhile, as on Windows with
// full sharing.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"
#include "platform/owned_file.hpp"
#include "platform/unique_fd.hpp"

namespace platform {

struct FreshFile;

class File {
 public:
  // Read-write, falling back to read-only; the read-only attempt's error is returned. Only
  // regular files are opened: a folder or FIFO is refused without waiting on it.
  static std::expected<File, IoError> open_document(const std::filesystem::path& path);
  static std::expected<File, IoError> open_read_only(const std::filesystem::path& path);
  // The same file opened anew for reading, with a file offset of its own: the very file that
  // this one has open, whatever its name names by now (and also when it has no name left).
  std::expected<File, IoError> reopen_read_only() const;
  // The name in /proc under which this very open file can be reached (for linkat and reopening).
  std::string descriptor_path() const;
  // A new file, read-write, failing when the name is taken; `mode` is set exactly (not
  // reduced by the umask).
  static std::expected<File, IoError> create_new(const std::filesystem::path& path, unsigned mode);
  // A new file with mode 0600 under a fresh name "<prefix>XXXXXX" in `folder`: a name that is
  // taken is never opened, another is drawn.
  static std::expected<FreshFile, IoError> create_unique(const std::filesystem::path& folder,
                                                         std::string_view prefix);

  bool writable() const noexcept { return writable_; }
  int fd() const noexcept { return fd_.get(); }

  // One read; 0 at the end of the file. Interrupted calls are retried.
  std::expected<std::size_t, IoError> read(std::span<char> buffer);
  // One write of at most bytes.size(). A read-only descriptor gives EBADF (PermissionDenied).
  std::expected<std::size_t, IoError> write(std::string_view bytes);
  std::expected<void, IoError> write_all(std::string_view bytes);
  std::expected<std::uint64_t, IoError> seek(std::int64_t offset, int whence);
  std::expected<std::uint64_t, IoError> size() const;
  // The bytes that the file's storage really holds: a sparse file's holes hold none (0 when
  // the file cannot be asked).
  std::uint64_t bytes_held() const;
  std::expected<void, IoError> set_len(std::uint64_t length);
  std::expected<void, IoError> sync();
  // The file's bytes and its length on the disk (not its times): what a crash must not lose.
  std::expected<void, IoError> sync_data() const;
  // The permission bits of the open file.
  std::expected<unsigned, IoError> mode() const;

 private:
  File(UniqueFd fd, bool writable) : fd_(std::move(fd)), writable_(writable) {}
  UniqueFd fd_;
  bool writable_ = false;
};

// A new file of the program's own and the duty to remove it again.
struct FreshFile {
  File file;        // open for reading and writing
  OwnedFile owner;  // removes the file unless released
};

// A new file with mode 0600 under the first free name that `draw_name` gives; after `draws`
// names taken in a row the last error is returned.
std::expected<FreshFile, IoError> create_fresh_file(
    const std::function<std::filesystem::path()>& draw_name, int draws);

// The system's temporary folder: $TMPDIR when it is set, else /tmp; absolute.
std::filesystem::path temporary_folder();

}  // namespace platform
