// Reads arbitrary text as the comments of a stamped image. Whatever record it finds names
// one plain file in the undo folder and one in the image's folder, the backup's name being
// the old stem, a hyphen and more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "magick/undo_record.hpp"
#include "ttc_explode/plain_file_name.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view comments(reinterpret_cast<const char*>(data), size);
  auto record = numerengine::magick::find_undo_record(comments);
  if (!record || !*record) return 0;
  const auto& [backup, old_name] = **record;
  if (!ttc_explode::is_plain_file_name(backup) || !ttc_explode::is_plain_file_name(old_name))
    std::abort();
  if (comments.find("NumerelUndo:" + backup) == std::string_view::npos) std::abort();
  if (backup.find('-') == std::string::npos || backup.size() <= old_name.size()) std::abort();
  return 0;
}
