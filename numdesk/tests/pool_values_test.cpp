// The small values around the pool: GUID texts and paths read back from replies.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "pool/guid_string.hpp"
#include "protocol/os_string_units.hpp"

namespace numdesk {
namespace {

TEST(NewGuidString, IsAFreshUpperCaseGuidWithoutBraces) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string guid = NewGuidString();
    EXPECT_TRUE(std::regex_match(guid, form)) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(OsStringToWide, TakesTheLow16BitsOfEachElement) {
  numerel::OsString text;
  for (std::uint32_t element : {0x41u, 0xD800u, 0x1FFFFu, 0xDC80u, 0u}) text.add_chars(element);
  EXPECT_EQ(OsStringToWide(text), (std::u16string{u'A', 0xD800, 0xFFFF, 0xDC80, 0}));
  EXPECT_EQ(OsStringToWide(ToOsString(u"caf\u00E9/\U0001F600")), u"caf\u00E9/\U0001F600");
  EXPECT_EQ(OsStringToWide(numerel::OsString()), u"");
}

}  // namespace
}  // namespace numdesk
