#include "cos/name.hpp"

#include <cstring>

#include <fmt/format.h>

#include "cos/escape_debug.hpp"

namespace quirepdf::cos {

std::strong_ordering compare_name_bytes(std::string_view a, std::string_view b) noexcept {
  if (a == b) return std::strong_ordering::equal;
  for (std::string_view first : {std::string_view("Type"), std::string_view("Subtype")}) {
    if (a == first) return std::strong_ordering::less;
    if (b == first) return std::strong_ordering::greater;
  }
  // char_traits<char>::compare compares as unsigned bytes.
  return a.compare(b) < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
}

Name::Name(std::string_view bytes) {
  if (bytes.size() <= kInlineCapacity) {
    InlineBytes held;
    held.length = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(held.bytes.data(), bytes.data(), bytes.size());
    bytes_ = held;
  } else {
    bytes_ = VecBytes{std::string(bytes)};
  }
}

void Name::push(char byte) {
  if (auto* held = std::get_if<InlineBytes>(&bytes_); held && held->length < kInlineCapacity) {
    held->bytes[held->length++] = byte;
    return;
  }
  if (!std::holds_alternative<VecBytes>(bytes_)) bytes_ = VecBytes{std::string(as_bytes())};
  std::get<VecBytes>(bytes_).bytes.push_back(byte);
}

std::string Name::debug() const {
  static constexpr const char* kForms[] = {"StaticBytes", "InlineBytes", "VecBytes"};
  return fmt::format("{}(\"{}\")", kForms[bytes_.index()], escape_debug(as_bytes()));
}

}  // namespace quirepdf::cos
