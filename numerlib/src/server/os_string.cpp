/*
 * Converts between filesystem paths and OsString messages by way of a UTF-16 string. Path bytes go
 * through the platform mapping to code units, and each unit becomes one repeated element. The
 * reverse masks each element to 16 bits.
 */
#include "server/os_string.hpp"

#include <string>

#include "platform/utf8.hpp"

namespace numerlib::server {

numerel::OsString os_string_from_path(const std::filesystem::path& path) {
  const std::u16string units = platform::bytes_to_utf16(path.native());
  numerel::OsString text;
  text.mutable_chars()->Reserve(static_cast<int>(units.size()));
  for (char16_t unit : units) text.add_chars(unit);
  return text;
}

std::filesystem::path path_from_os_string(const numerel::OsString& text) {
  std::u16string units;
  units.reserve(static_cast<std::size_t>(text.chars_size()));
  for (std::uint32_t element : text.chars())
    units.push_back(static_cast<char16_t>(element & 0xFFFF));
  return std::filesystem::path(platform::utf16_to_bytes(units));
}

bool holds_nul(const numerel::OsString& text) {
  for (std::uint32_t element : text.chars())
    if ((element & 0xFFFF) == 0) return true;
  return false;
}

}  // namespace numerlib::server
