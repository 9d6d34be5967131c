/*
 * Decides which characters a file name refuses and strips a document's known image or PDF
 * extension.
 */
#include "patterns/file_name_rules.hpp"

#include <array>

#include "platform/ascii_case.hpp"

namespace numdesk {

bool IsBadFileNameChar(char16_t unit) {
  // Control codes 0 to 31 are refused, whatever the rest of the list holds.
  if (unit < 32) return true;
  constexpr std::u16string_view kBad = u"\"/:<>\\|";
  return kBad.find(unit) != std::u16string_view::npos;
}

std::string StripKnownExtension(std::string_view name) {
  constexpr std::array<std::string_view, 6> kSuffixes{".pdf",  ".tif", ".tiff",
                                                      ".jpeg", ".jpe", ".jpg"};
  for (const std::string_view suffix : kSuffixes) {
    // The strict "<" keeps a name that is only the suffix, so ".pdf" stays ".pdf"; "scan.TIFF"
    // fails ".tif" and becomes "scan" through ".tiff".
    if (suffix.size() < name.size() && platform::ends_with_ignoring_ascii_case(name, suffix))
      return std::string(name.substr(0, name.size() - suffix.size()));
  }
  return std::string(name);
}

}  // namespace numdesk
