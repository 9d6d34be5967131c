/*
 * Copies UTF-16 code units into an OsString's repeated chars field and back, one element per unit;
 * on the way back an element of 0x10041 keeps only its low 16 bits, 0x0041.
 */
#include "protocol/os_string_units.hpp"

namespace numdesk {

numerel::OsString ToOsString(std::u16string_view units) {
  numerel::OsString text;
  text.mutable_chars()->Reserve(static_cast<int>(units.size()));
  for (char16_t unit : units) text.add_chars(unit);
  return text;
}

std::u16string OsStringToWide(const numerel::OsString& text) {
  std::u16string units;
  units.reserve(static_cast<std::size_t>(text.chars_size()));
  for (std::uint32_t element : text.chars())
    units.push_back(static_cast<char16_t>(element & 0xFFFF));
  return units;
}

}  // namespace numdesk
