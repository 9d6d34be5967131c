#include "runs/temp_file_name.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <random>

namespace numdesk {
namespace {

// Names taken this many times in a row mean something else is wrong with the folder.
constexpr int kNameDraws = 101;

}  // namespace

std::filesystem::path TempFileName(std::string_view prefix, std::string_view extension) {
  static thread_local std::random_device random;
  const auto number = static_cast<std::uint32_t>(random());
  return platform::temporary_folder() / fmt::format("{}{:x}{}", prefix, number, extension);
}

std::expected<platform::FreshFile, platform::IoError> MakeTempFile(std::string_view prefix,
                                                                   std::string_view extension) {
  return platform::create_fresh_file([&] { return TempFileName(prefix, extension); }, kNameDraws);
}

}  // namespace numdesk
