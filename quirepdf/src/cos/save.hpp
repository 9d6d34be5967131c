#pragma once
// Saving a changed document: one incremental update appended to its own file after the
// caller's separator, or, when the file may not be written in place, to a copy in the same
// folder that then takes its place. Also the small file helpers used around saving.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "cos/byte_reader.hpp"
#include "cos/document.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

class RandomGenerator {
 public:
  virtual ~RandomGenerator() = default;
  virtual std::uint32_t next_u32() = 0;
};

// A generator seeded by the operating system.
std::unique_ptr<RandomGenerator> boxed_thread_rng();
// n characters drawn uniformly from "abcdefghijklmnopqrstuvwxyz0123456789".
std::string random_string(RandomGenerator& rng, std::size_t n);
// The path's folder, with "{stem}-{ten random characters}.{extension}" as file name.
std::filesystem::path sibling_temp_path(const std::filesystem::path& path, RandomGenerator& rng);

platform::Result<void> save_changes(Document& document, std::string_view separator,
                                    RandomGenerator& rng);
platform::Result<void> save_as(Document& document, std::string_view separator,
                               RandomGenerator& rng);

// The extension in lower case ("" when there is none).
std::string lowercase_extension(const std::filesystem::path& path);
// True exactly for pdf, jpg, jpe, jpeg, tif and tiff.
bool is_supported_extension(std::string_view extension);
// The part after the last slash or backslash.
std::filesystem::path file_name_of(std::string_view text);
// A path in its display form (invalid text replaced by U+FFFD).
std::string display_path(const std::filesystem::path& path);

}  // namespace quirepdf::cos
