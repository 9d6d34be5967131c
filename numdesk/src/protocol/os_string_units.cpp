#include "protocol/os_string_units.hpp"

namespace numdesk {

numerel::OsString ToOsString(std::u16string_view units) {
  numerel::OsString text;
  text.mutable_chars()->Reserve(static_cast<int>(units.size()));
  for (char16_t unit : units) text.add_chars(unit);
  return text;
}

}  // namespace numdesk
