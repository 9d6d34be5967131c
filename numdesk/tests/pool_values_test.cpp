// The small values around the pool: GUID texts, paths read back from replies, and replies
// judged as their bytes come.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/frame.hpp"
#include "pool/guid_string.hpp"
#include "pool/reply_reader.hpp"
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

// Fed a byte at a time, the reader answers once, at the frame's last byte, and refuses a
// length over the limit as soon as the length is in.
TEST(ReplyReader, JudgesAFrameAtTheFirstByteThatDecides) {
  numerel::ResponseWrapper stamped;
  stamped.mutable_stamp()->set_page_count(7);
  struct Case {
    std::string frame;
    std::size_t decided_at;  // bytes fed when Take first gives a reply or an error
    std::string error;       // empty for a reply
  };
  const Case cases[] = {
      {*platform::frame_of(stamped.SerializeAsString()), 4 + stamped.ByteSizeLong(), ""},
      {*platform::frame_of(""), 4, ""},
      {std::string("\x04\x00\x00\x01", 4) + "xx", 4,
       "The engine's reply of 67108865 bytes is longer than the limit of 67108864 bytes."},
      {*platform::frame_of("\xff\xff"), 6, "The engine's reply is not a valid response."},
  };
  for (const Case& c : cases) {
    ReplyReader reader;
    std::size_t fed = 0;
    auto taken = reader.Take();
    while (taken && !*taken && fed < c.frame.size()) {
      EXPECT_GT(reader.Missing(), 0u);
      reader.Append(c.frame.substr(fed++, 1));
      taken = reader.Take();
    }
    EXPECT_EQ(fed, c.decided_at) << c.error;
    if (!c.error.empty()) {
      ASSERT_FALSE(taken);
      EXPECT_EQ(std::string(taken.error().what()), c.error);
    } else {
      ASSERT_TRUE(taken && *taken);
      EXPECT_EQ((*taken)->SerializeAsString(), c.frame.substr(4));
    }
  }
}

}  // namespace
}  // namespace numdesk
