// How a font's PostScript name becomes its file name: which record is taken, how its bytes
// are decoded, and which names are refused because they are not one plain file name.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/io_error.hpp"
#include "temp_folder.hpp"
#include "tiny_collection.hpp"
#include "ttc_explode/explode.hpp"

namespace ttc_explode {
namespace {

using platform::IoError;
using platform::IoErrorKind;
using testing::folder_entries;
using testing::TempFolder;
using testing::tiny_collection;
using testing::TinyFont;
using testing::TinyName;
using testing::utf16be;

// Each name is a platform id, a name id and the raw bytes that `tiny_collection` stores in the
// name table.
struct NamingCase {
  const char* description;
  std::vector<TinyName> names;
  std::string expected_name;
};

void PrintTo(const NamingCase& naming, std::ostream* out) { *out << naming.description; }

class Naming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(Naming, FileIsNamedByTheFirstPostScriptRecordDecodedForItsPlatform) {
  TempFolder folder;
  // A single font that has a name table holding exactly the given records.
  const auto collection =
      folder.write("one.ttc", tiny_collection({{true, GetParam().names}}).bytes);

  auto written = explode(collection, folder.path() / "out");

  ASSERT_TRUE(written) << written.error().text();
  ASSERT_EQ(written->size(), 1u);
  EXPECT_EQ((*written)[0].postscript_name, GetParam().expected_name);
  EXPECT_EQ((*written)[0].path, folder.path() / "out" / (GetParam().expected_name + ".ttf"));
  // The output folder holds just this file, so no temporary file is left beside it.
  EXPECT_EQ(folder_entries(folder.path() / "out"),
            std::vector<std::string>{GetParam().expected_name + ".ttf"});
}

// Macintosh records (platform 1) are read as UTF-8, platforms 0 and 3 as UTF-16BE. The first id-6
// record in table order wins whatever its platform. Bad bytes, an odd trailing byte or an unpaired
// surrogate become U+FFFD. 251 bytes plus ".ttf" make 255, the longest name accepted.
INSTANTIATE_TEST_SUITE_P(
    Records, Naming,
    ::testing::Values(
        NamingCase{"macintosh", {{1, 1, "Family"}, {1, 6, "Tiny-Regular"}}, "Tiny-Regular"},
        NamingCase{"windows_utf16_only", {{3, 6, utf16be(u"Zeta-\u03A9mega")}}, "Zeta-\u03A9mega"},
        NamingCase{"unicode_platform_utf16", {{0, 6, utf16be(u"Uni-Bold")}}, "Uni-Bold"},
        NamingCase{"surrogate_pair", {{3, 6, utf16be(u"Clef-\U0001D11E")}}, "Clef-\U0001D11E"},
        NamingCase{"first_in_table_order",
                   {{1, 1, "Family"}, {3, 6, utf16be(u"First")}, {1, 6, "Later"}},
                   "First"},
        NamingCase{"invalid_utf8_replaced", {{1, 6, "Bad\xff"}}, "Bad\uFFFD"},
        NamingCase{"odd_utf16_length", {{3, 6, std::string("\0A\0B\0", 5)}}, "AB\uFFFD"},
        NamingCase{"unpaired_surrogate", {{3, 6, utf16be(u"X\xD800")}}, "X\uFFFD"},
        NamingCase{"longest_that_fits", {{1, 6, std::string(251, 'n')}}, std::string(251, 'n')}),
    [](const auto& test) { return std::string(test.param.description); });

struct RefusedCase {
  const char* description;
  TinyName name;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) { *out << refused.description; }

class RefusedName : public ::testing::TestWithParam<RefusedCase> {};

// The whole collection is refused before anything is written, and nothing appears beside or
// above the output folder.
TEST_P(RefusedName, IsInvalidDataAndWritesNothing) {
  TempFolder folder;
  // The first font is valid, so the failure shows that the second font's name is checked before
  // the first font is written.
  const auto collection = folder.write(
      "two.ttc", tiny_collection({testing::font_named("Fine"), {true, {GetParam().name}}}).bytes);
  // Two levels deep, so a name climbing out with "../.." would still land inside the temporary
  // folder, where `folder_entries` would see it.
  const auto output = folder.path() / "fonts" / "out";

  auto written = explode(collection, output);

  ASSERT_FALSE(written);
  const IoError* error = written.error().find<IoError>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), IoErrorKind::InvalidData) << error->text();
  // Only the collection remains; not even the `fonts` parent was created.
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"two.ttc"});
}

// "too_long" is one byte more than the longest accepted name. NUL bytes are tested in both
// encodings.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedName,
    ::testing::Values(RefusedCase{"empty", {1, 6, ""}}, RefusedCase{"dot", {1, 6, "."}},
                      RefusedCase{"dot_dot", {1, 6, ".."}},
                      RefusedCase{"climbs_out", {1, 6, "../../escaped"}},
                      RefusedCase{"climbs_out_utf16", {3, 6, utf16be(u"../escaped")}},
                      RefusedCase{"slash", {1, 6, "sub/dir"}},
                      RefusedCase{"absolute", {1, 6, "/tmp/absolute"}},
                      RefusedCase{"nul", {1, 6, std::string("nul\0byte", 8)}},
                      RefusedCase{"nul_utf16", {3, 6, utf16be(std::u16string_view(u"A\0B", 3))}},
                      RefusedCase{"too_long", {1, 6, std::string(252, 'n')}}),
    [](const auto& test) { return std::string(test.param.description); });

TEST(MissingNames, AreInvalidDataWithTheirOwnTextsAndWriteNothing) {
  struct Case {
    TinyFont second_font;
    const char* text;
  };
  // One font has no name table at all; the other has a name table with records 1 and 4 but no
  // record 6.
  const Case cases[] = {
      {TinyFont{false, {}}, "Font did not have a name table."},
      {TinyFont{true, {{1, 1, "Family"}, {3, 4, utf16be(u"Full Name")}}},
       "Name table missing postscript font."},
  };
  for (const Case& missing : cases) {
    TempFolder folder;
    const auto collection = folder.write(
        "two.ttc", tiny_collection({testing::font_named("Fine"), missing.second_font}).bytes);

    auto written = explode(collection, folder.path() / "out");

    ASSERT_FALSE(written);
    const IoError* error = written.error().find<IoError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), IoErrorKind::InvalidData);
    EXPECT_EQ(error->text(), missing.text);
    // The top-level error carries the same text as the `IoError` it wraps.
    EXPECT_EQ(written.error().text(), missing.text);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out"));
  }
}

// A collection whose font count is zero.
TEST(EmptyCollection, WritesNothingButCreatesTheOutputFolderWithItsParents) {
  TempFolder folder;
  const auto collection = folder.write("none.ttc", tiny_collection({}).bytes);
  const auto output = folder.path() / "data" / "fonts";

  auto written = explode(collection, output);

  ASSERT_TRUE(written) << written.error().text();
  EXPECT_TRUE(written->empty());
  EXPECT_TRUE(std::filesystem::is_directory(output));
  EXPECT_TRUE(folder_entries(output).empty());
}

TEST(Collection, ThatIsNotARegularFileIsRefusedWithoutWaiting) {
  TempFolder folder;
  // Opening a FIFO for reading blocks until a writer appears, so the test would hang if `explode`
  // opened it.
  ASSERT_EQ(::mkfifo((folder.path() / "pipe.ttc").c_str(), 0600), 0);

  auto written = explode(folder.path() / "pipe.ttc", folder.path() / "out");

  ASSERT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out"));
}

}  // namespace
}  // namespace ttc_explode
