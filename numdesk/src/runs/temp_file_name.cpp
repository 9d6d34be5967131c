#include "runs/temp_file_name.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <random>

namespace numdesk {
namespace {

// Names taken this many times in a row mean something else is wrong with the folder.
constexpr int kNameAttempts = 100;

}  // namespace

std::filesystem::path TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : "/tmp";
}

std::filesystem::path TempFileName(std::string_view prefix, std::string_view extension) {
  static thread_local std::random_device random;
  const auto number = static_cast<std::uint32_t>(random());
  return TemporaryFolder() / fmt::format("{}{:x}{}", prefix, number, extension);
}

std::expected<platform::FreshFile, platform::IoError> MakeTempFile(std::string_view prefix,
                                                                   std::string_view extension) {
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path path = TempFileName(prefix, extension);
    auto file = platform::File::create_new(path, 0600);
    if (file) return platform::FreshFile{std::move(*file), platform::OwnedFile(std::move(path))};
    if (file.error().kind() != platform::IoErrorKind::AlreadyExists || attempt == kNameAttempts)
      return std::unexpected(file.error());
  }
}

}  // namespace numdesk
