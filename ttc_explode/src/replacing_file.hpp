#pragma once
// A file written under a temporary name beside its target and renamed over the target when
// complete. Whoever opens the target meanwhile (another engine splitting the same collection,
// ImageMagick loading the font) sees the old file or the whole new one, never a part of it;
// an older, longer file leaves nothing behind; a symbolic link at the target is replaced,
// never followed. Dropped before `commit`, the temporary file is removed.
#include <expected>
#include <filesystem>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace ttc_explode {

class ReplacingFile {
 public:
  static std::expected<ReplacingFile, platform::IoError> create(
      const std::filesystem::path& target);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  platform::File& file() { return file_; }
  // Puts the written file in the target's place.
  std::expected<void, platform::IoError> commit();

 private:
  ReplacingFile(platform::File file, std::filesystem::path temporary, std::filesystem::path target)
      : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)) {}

  platform::File file_;
  std::filesystem::path temporary_;  // empty once committed or moved from
  std::filesystem::path target_;
};

}  // namespace ttc_explode
