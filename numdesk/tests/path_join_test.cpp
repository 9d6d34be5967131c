#include "text/path_join.hpp"

#include <string>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

std::u16string Units(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(JoinPath, OneSlashBetweenFolderAndName) {
  struct Case {
    std::string_view folder;
    std::string_view name;
    std::string_view joined;
  };
  for (const Case& c : {
           Case{"/a", "n.pdf", "/a/n.pdf"}, Case{"/a/", "n.pdf", "/a/n.pdf"},
           Case{"/a", "/n.pdf", "/a/n.pdf"}, Case{"/a/", "/n.pdf", "/a/n.pdf"},
           Case{"/", "n.pdf", "/n.pdf"}, Case{"", "n.pdf", "n.pdf"}, Case{"/a", "", "/a"},
           Case{"", "", ""}, Case{"a//", "n", "a//n"},  // only the slash at the seam is merged
       }) {
    EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    EXPECT_EQ(JoinPath(Units(c.folder), Units(c.name)), Units(c.joined))
        << c.folder << " + " << c.name;
  }
  // Path bytes need not be UTF-8; a directory entry's name comes as a C string.
  const char entry[] = "caf\xE9.pdf";
  EXPECT_EQ(JoinPath(std::string("/d\xFF"), entry), "/d\xFF/caf\xE9.pdf");
  EXPECT_EQ(JoinPath(u"/d\xDCFF", u"\u00E9.pdf"), u"/d\xDCFF/\u00E9.pdf");
}

}  // namespace
}  // namespace numdesk
