/*
 * create_fresh_file draws names until one is created as a new file of mode 0600, and returns the
 * open file with an OwnedFile of its path. temporary_folder gives TMPDIR, or /tmp when it is unset
 * or empty, made absolute.
 */
#include "magick/fresh_file.hpp"

#include <cstdlib>

namespace numerengine::magick {
namespace {

constexpr int kNameDraws = 16;

}  // namespace

std::expected<FreshFile, platform::IoError> create_fresh_file(
    const std::function<std::filesystem::path()>& draw_name) {
  for (int draw = 1;; ++draw) {
    const std::filesystem::path path = draw_name();
    auto file = platform::File::create_new(path, 0600);
    if (file) return FreshFile{std::move(*file), OwnedFile(path)};
    // Only a name that is taken draws again, up to kNameDraws tries. Any other error ends at once.
    if (file.error().kind() != platform::IoErrorKind::AlreadyExists || draw == kNameDraws)
      return std::unexpected(std::move(file.error()));
  }
}

std::filesystem::path temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::filesystem::path folder = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
  // When absolute() fails and leaves an empty path, the folder is returned as given.
  return absolute.empty() ? folder : absolute;
}

}  // namespace numerengine::magick
