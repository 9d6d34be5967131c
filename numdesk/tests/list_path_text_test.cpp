// Paths in a "List" row: valid UTF-8 stored as it is, other bytes escaped behind U+0000, every
// path given back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "settings/list_path_text.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

TEST(ListPathText, PathsAreStoredAsUtf8WithTheirOtherBytesEscaped) {
  struct Case {
    std::string path;  // bytes
    std::string stored;
  };
  const Case cases[] = {
      {"/docs/a b.pdf", "/docs/a b.pdf"},
      {"/docs/Zo\xc3\xab/\xe6\x9d\xb1 \xf0\x9f\x98\x80.pdf",
       "/docs/Zo\xc3\xab/\xe6\x9d\xb1 \xf0\x9f\x98\x80.pdf"},
      {"/docs/caf\xe9.pdf", std::string("/docs/caf\0e9.pdf", 16)},
      {"/\xff\xfe", std::string("/\0ff\0fe", 7)},
      // A sequence cut short, and a surrogate's encoding, which UTF-8 does not allow.
      {"/\xe6\x9d.pdf", std::string("/\0e6\0009d.pdf", 11)},
      {"/\xed\xb3\xbf", std::string("/\0ed\0b3\0bf", 10)},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const QString path = PathText(c.path);
    EXPECT_EQ(ListPathToUtf8(path), c.stored);
    EXPECT_EQ(LocalPath(ListPathFromUtf8(c.stored)).native(), c.path);
  }
}

// Only a U+0000 with two hex digits of a byte that is not UTF-8 on its own is an escape.
TEST(ListPathText, AnythingElseReadsAsText) {
  struct Case {
    std::string stored;
    std::string path;
  };
  const Case cases[] = {
      {std::string("/a\0", 3), std::string("/a\0", 3)},
      {std::string("/a\0x1", 5), std::string("/a\0x1", 5)},
      {std::string("/a\0"
                   "41",
                   5),
       std::string("/a\0"
                   "41",
                   5)},
      {std::string("/a\0FF", 5), std::string("/a\0FF", 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalPath(ListPathFromUtf8(c.stored)).native(), c.path);
  }
}

// What the list page takes from "List": the library's iteration of the value, all or nothing.
TEST(ListPathText, ListMembersGiveTheirRowsAsTheLibraryIteratesThem) {
  using nlohmann::json;
  struct Case {
    json list;
    QStringList rows;
  };
  const Case cases[] = {
      {json::array({"/a.pdf", std::string("/caf\0e9.pdf", 11)}),
       {"/a.pdf", PathText("/caf\xe9.pdf")}},
      {json::array(), {}},
      {nullptr, {}},
      {"/lone.pdf", {"/lone.pdf"}},
      {json{{"x", "/b.pdf"}, {"a", "/a.pdf"}}, {"/a.pdf", "/b.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.dump());
    EXPECT_EQ(ListRowsFromJson(c.list), c.rows);
  }
  EXPECT_EQ(ListRowsToJson(cases[0].rows), cases[0].list);
  EXPECT_EQ(ListRowsToJson({}), json::array());

  try {
    ListRowsFromJson(json::array({"/a.pdf", 3}));
    ADD_FAILURE() << "nothing raised";
  } catch (const json::type_error& error) {
    EXPECT_STREQ(error.what(),
                 "[json.exception.type_error.302] type must be string, but is number");
  }
}

}  // namespace
}  // namespace numdesk
