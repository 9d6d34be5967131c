#include "cos/name.hpp"

#include <cstring>

#include <fmt/format.h>

#include "cos/escape_debug.hpp"

namespace quirepdf::cos {

namespace {

// Type sorts first, Subtype second, every other name after them.
int name_rank(std::string_view bytes) noexcept {
  if (bytes.size() == 4 && bytes == "Type") return 0;
  if (bytes.size() == 7 && bytes == "Subtype") return 1;
  return 2;
}

}  // namespace

std::strong_ordering compare_name_bytes(std::string_view a, std::string_view b) noexcept {
  if (a == b) return std::strong_ordering::equal;
  if (const int ra = name_rank(a), rb = name_rank(b); ra != rb) return ra <=> rb;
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

void Name::push_beyond_inline(char byte) {
  if (!std::holds_alternative<VecBytes>(bytes_)) bytes_ = VecBytes{std::string(as_bytes())};
  std::get<VecBytes>(bytes_).bytes.push_back(byte);
}

std::string Name::debug() const {
  static constexpr const char* kForms[] = {"StaticBytes", "InlineBytes", "VecBytes"};
  return fmt::format("{}(\"{}\")", kForms[bytes_.index()], escape_debug(as_bytes()));
}

}  // namespace quirepdf::cos
