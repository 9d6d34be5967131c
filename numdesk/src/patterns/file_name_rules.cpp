#include "patterns/file_name_rules.hpp"

#include <algorithm>
#include <array>

namespace numdesk {
namespace {

char AsciiLower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool EndsWithIgnoringAsciiCase(std::string_view name, std::string_view suffix) {
  if (suffix.size() > name.size()) return false;
  return std::ranges::equal(name.substr(name.size() - suffix.size()), suffix,
                            [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

}  // namespace

bool IsBadFileNameChar(char16_t unit) {
  if (unit < 32) return true;
  constexpr std::u16string_view kBad = u"\"/:<>\\|";
  return kBad.find(unit) != std::u16string_view::npos;
}

std::string StripKnownExtension(std::string_view name) {
  constexpr std::array<std::string_view, 6> kSuffixes{".pdf", ".tif", ".tiff", ".jpeg", ".jpe",
                                                       ".jpg"};
  for (const std::string_view suffix : kSuffixes) {
    if (suffix.size() < name.size() && EndsWithIgnoringAsciiCase(name, suffix))
      return std::string(name.substr(0, name.size() - suffix.size()));
  }
  return std::string(name);
}

}  // namespace numdesk
