/*
 * Decides whether text taken from a font may serve as one file name inside an output folder.
 */
#include "ttc_explode/plain_file_name.hpp"

#include <fmt/format.h>

namespace ttc_explode {

namespace {
constexpr std::size_t kMaxFileNameBytes = 255;  // NAME_MAX of Linux file systems
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= kMaxFileNameBytes &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::expected<std::string, platform::IoError> font_file_name(std::string_view postscript_name) {
  std::string file_name = std::string(postscript_name) + ".ttf";
  // Both strings are checked. The suffix adds 4 bytes, so a 252-byte name passes alone but makes a
  // 256-byte file name. Also, ".." alone is refused even though "...ttf" would pass.
  if (is_plain_file_name(postscript_name) && is_plain_file_name(file_name)) return file_name;
  return std::unexpected(platform::IoError(
      platform::IoErrorKind::InvalidData,
      fmt::format("Font's PostScript name {:?} is not a plain file name.", postscript_name)));
}

}  // namespace ttc_explode
