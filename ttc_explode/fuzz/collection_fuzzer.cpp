// Splits a collection made of arbitrary bytes into a scratch folder. Besides not crashing,
// hanging or allocating without bound, every font written must be as long as the collection:
// its directory replaces exactly the collection's first bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ttc_explode/explode.hpp"

namespace {

const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "fuzz-collection-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    return std::filesystem::path(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path collection = scratch_folder() / "input.ttc";
  const std::filesystem::path output = scratch_folder() / "fonts";
  {
    std::ofstream file(collection, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  auto written = ttc_explode::explode(collection, output);
  if (written) {
    for (const ttc_explode::WrittenFont& font : *written)
      if (std::filesystem::file_size(font.path) != size) std::abort();
  }

  std::error_code ignored;
  std::filesystem::remove_all(output, ignored);
  return 0;
}
