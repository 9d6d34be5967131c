/*
 * Fills a map with the twelve version keys and the strings the build placed in version_values,
 * each turned into a QString.
 */
#include "resources/version_info.hpp"

#include <array>
#include <utility>

#include "resources/version_values.hpp"

namespace numdesk {

void ReadVersionInfo(VersionInfo& info) {
  namespace values = version_values;
  const std::array<std::pair<const char16_t*, const char16_t*>, 12> kKeys = {{
      {u"Comments", values::kComments},
      {u"InternalName", values::kInternalName},
      {u"ProductName", values::kProductName},
      {u"CompanyName", values::kCompanyName},
      {u"LegalCopyright", values::kLegalCopyright},
      {u"ProductVersion", values::kProductVersion},
      {u"FileDescription", values::kFileDescription},
      {u"LegalTrademarks", values::kLegalTrademarks},
      {u"PrivateBuild", values::kPrivateBuild},
      {u"FileVersion", values::kFileVersion},
      {u"OriginalFilename", values::kOriginalFilename},
      {u"SpecialBuild", values::kSpecialBuild},
  }};
  // try_emplace leaves a key that is already in the map untouched, so entries a caller put there
  // beforehand win over the built-in values.
  for (const auto& [key, value] : kKeys)
    info.try_emplace(QString::fromUtf16(key), QString::fromUtf16(value));
}

}  // namespace numdesk
