#include "server/prefix_copy.hpp"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "buffered_reader.hpp"
#include "cos/save.hpp"
#include "cos/whole_writes.hpp"
#include "platform/file.hpp"

namespace numerengine::server {
namespace {

// Draws of a temporary name before giving up; each name is 36^10 to one against a clash.
constexpr int kTemporaryNameDraws = 16;

// Removes the file it names when it ends, unless kept: a failed restore leaves no litter.
class CreatedFile {
 public:
  explicit CreatedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~CreatedFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

struct Output {
  platform::File file;
  std::filesystem::path path;
};

std::expected<Output, platform::IoError> create_output(
    const std::filesystem::path& path, const std::optional<std::filesystem::path>& target,
    unsigned mode) {
  if (target) {
    auto created = platform::File::create_new(*target, mode);
    if (!created) return std::unexpected(std::move(created.error()));
    return Output{std::move(*created), *target};
  }
  const auto rng = quirepdf::cos::boxed_thread_rng();
  for (int draw = 1;; ++draw) {
    std::filesystem::path temporary = quirepdf::cos::sibling_temp_path(path, *rng);
    auto created = platform::File::create_new(temporary, mode);
    if (created) return Output{std::move(*created), std::move(temporary)};
    if (created.error().kind() != platform::IoErrorKind::AlreadyExists ||
        draw == kTemporaryNameDraws)
      return std::unexpected(std::move(created.error()));
  }
}

}  // namespace

std::expected<void, platform::IoError> restore_prefix_by_copy(
    quirepdf::cos::FileReadWriteSeek& stamped, const std::filesystem::path& path,
    std::uint64_t length, const std::optional<std::filesystem::path>& target) {
  auto mode = stamped.file().mode();
  if (!mode) return std::unexpected(std::move(mode.error()));
  // Set-id bits are not carried over to a file that we write ourselves.
  auto output = create_output(path, target, *mode & 0777);
  if (!output) return std::unexpected(std::move(output.error()));
  CreatedFile created(output->path);

  {
    quirepdf::cos::FileReadWriteSeek writer(std::move(output->file));
    quirepdf::BufferedReader reader(stamped);
    if (auto start = reader.seek_to(0); !start) return std::unexpected(std::move(start.error()));
    if (auto copied = quirepdf::cos::copy_exact(reader, writer, length); !copied)
      return std::unexpected(std::move(copied.error()));
    // The copy is on the disk before the stamped file goes.
    if (auto synced = writer.sync(); !synced) return std::unexpected(std::move(synced.error()));
  }

  if (target) {
    if (::unlink(path.c_str()) != 0) return std::unexpected(platform::IoError::last_os_error());
  } else if (std::rename(created.path().c_str(), path.c_str()) != 0) {
    return std::unexpected(platform::IoError::last_os_error());
  }
  created.keep();
  return {};
}

}  // namespace numerengine::server
