#pragma once
// Saving a changed document: one incremental update appended to its own file after the
// caller's separator, or, when the file may not be written in place, to a copy in the same
// folder that then takes its place. Also the small file helpers used around saving.
#include <cstdint>
#include <filesystem>
#include <functional>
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

// What a save does to the document's names once its update is in, still under the document's
// lock (a rename): another writer of the document sees the update and the names together.
// When it fails, the update comes back out before the lock goes, and the save fails with it.
using AfterAppend = std::function<platform::Result<void>()>;

platform::Result<void> save_changes(Document& document, std::string_view separator,
                                    RandomGenerator& rng, const AfterAppend& after_append = {});
platform::Result<void> save_as(Document& document, std::string_view separator, RandomGenerator& rng,
                               const AfterAppend& after_append = {});

// Nothing when `original` may be written; a file that we may not write is never replaced by a
// copy (its owner made it read-only), and this is the error that refuses it.
platform::Result<void> may_replace(const std::filesystem::path& original);

// The extension in lower case ("" when there is none).
std::string lowercase_extension(const std::filesystem::path& path);
// True exactly for pdf, jpg, jpe, jpeg, tif and tiff.
bool is_supported_extension(std::string_view extension);
// The part after the last slash or backslash.
std::filesystem::path file_name_of(std::string_view text);
// A path in its display form (invalid text replaced by U+FFFD).
std::string display_path(const std::filesystem::path& path);

}  // namespace quirepdf::cos
