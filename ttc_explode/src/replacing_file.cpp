/*
 * Creates a hidden file with a random name beside a target and renames it over the target on
 * commit. Until the commit succeeds, the destructor unlinks the file, so an abandoned write leaves
 * nothing behind.
 */
#include "replacing_file.hpp"

#include <stdio.h>
#include <unistd.h>

#include <random>
#include <utility>

#include <fmt/format.h>

namespace ttc_explode {

using platform::IoError;
using platform::IoErrorKind;

namespace {
constexpr unsigned kFileMode = 0644;
constexpr int kNameAttempts = 64;
}  // namespace

std::expected<ReplacingFile, IoError> ReplacingFile::create(const std::filesystem::path& target) {
  std::random_device random;
  // Each name is random and created only if it does not exist yet. A taken name is retried; any
  // other error ends the attempts at once.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Hidden and not ending in the target's name, so that nobody takes it for a finished file.
    std::filesystem::path temporary =
        target.parent_path() / fmt::format(".partial-{:08x}", static_cast<unsigned>(random()));
    auto file = platform::File::create_new(temporary, kFileMode);
    if (file) return ReplacingFile(std::move(*file), std::move(temporary), target);
    if (file.error().kind() != IoErrorKind::AlreadyExists)
      return std::unexpected(std::move(file.error()));
  }
  return std::unexpected(
      IoError(IoErrorKind::AlreadyExists, "no free temporary name beside the target"));
}

// Emptying the source's path keeps its destructor from unlinking the file that this object now
// owns.
ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : file_(std::move(other.file_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)) {}

ReplacingFile::~ReplacingFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::expected<void, IoError> ReplacingFile::commit() {
  // rename replaces an existing target in one step, so readers see either the old file or the
  // whole new one.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0)
    return std::unexpected(IoError::last_os_error());
  // The path is cleared only after success, so after a failed rename the destructor still removes
  // the temporary file.
  temporary_.clear();
  return {};
}

}  // namespace ttc_explode
