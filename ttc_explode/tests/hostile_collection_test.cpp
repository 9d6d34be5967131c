// Damaged and hostile collections: every count and offset is checked against the file before
// it is used, so they fail as invalid data, quickly, without a large allocation and without
// writing anything.
#include <functional>

#include <gtest/gtest.h>

#include "platform/io_error.hpp"
#include "temp_folder.hpp"
#include "tiny_collection.hpp"
#include "ttc_explode/explode.hpp"

namespace ttc_explode {
namespace {

using platform::IoError;
using platform::IoErrorKind;
using testing::font_named;
using testing::put_u16;
using testing::put_u32;
using testing::TempFolder;
using testing::tiny_collection;
using testing::TinyCollection;

// Offsets inside the tiny layout.
constexpr std::size_t kFontCount = 8;
// The offset list follows the 4-byte tag, the two 2-byte version fields and the 4-byte font count
// at offset 8.
constexpr std::size_t kFirstFontOffset = 12;
constexpr std::size_t kTableCount = 4;             // in an offset table
// A 12-byte offset table, then a 16-byte head record, then 8 bytes (tag and checksum) into the
// name record.
constexpr std::size_t kNameRecordOffset = 36;      // offset field of a font's second (name) record
constexpr std::size_t kNameCount = 2;              // in a name table
constexpr std::size_t kStringOffset = 4;           // in a name table
// A 6-byte name table header plus one 12-byte record, so the second record (the PostScript name in
// `font_named`) starts at 18.
constexpr std::size_t kPostScriptRecord = 6 + 12;  // the second record of the tiny name table
// Inside a record, after four 2-byte fields (platform, encoding, language, name id); the offset
// field follows at 10.
constexpr std::size_t kRecordLength = 8;
constexpr std::size_t kRecordOffset = 10;

TinyCollection two_fonts() { return tiny_collection({font_named("One"), font_named("Two")}); }

// Explodes into `out` and requires an `IoError` of kind `InvalidData`, with the output folder
// never created.
void expect_invalid_data_and_nothing_written(const std::string& bytes, const std::string& label) {
  TempFolder folder;
  const auto collection = folder.write("hostile.ttc", bytes);

  auto written = explode(collection, folder.path() / "out");

  ASSERT_FALSE(written) << label;
  const IoError* error = written.error().find<IoError>();
  ASSERT_NE(error, nullptr) << label;
  EXPECT_EQ(error->kind(), IoErrorKind::InvalidData) << label << ": " << error->text();
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out")) << label;
}

struct Damage {
  const char* description;
  std::function<void(TinyCollection&)> apply;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.description; }

class HostileCollection : public ::testing::TestWithParam<Damage> {};

TEST_P(HostileCollection, IsInvalidData) {
  TinyCollection collection = two_fonts();
  GetParam().apply(collection);
  expect_invalid_data_and_nothing_written(collection.bytes, GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, HostileCollection,
    ::testing::Values(
        Damage{"empty_file", [](TinyCollection& c) { c.bytes.clear(); }},
        Damage{"four_billion_fonts",
               [](TinyCollection& c) { put_u32(c.bytes, kFontCount, 0xffffffff); }},
        Damage{"four_billion_fonts_in_bare_header",
               [](TinyCollection& c) {
                 // Only the 12-byte header is kept, so the huge count has no offsets behind it at
                 // all.
                 c.bytes.resize(12);
                 put_u32(c.bytes, kFontCount, 0xffffffff);
               }},
        Damage{"font_count_one_past_offsets",
               [](TinyCollection& c) {
                 // 20 bytes hold the header and exactly two font offsets, while the count asks for
                 // a third.
                 c.bytes.resize(20);
                 put_u32(c.bytes, kFontCount, 3);
               }},
        Damage{"font_offset_past_file",
               [](TinyCollection& c) { put_u32(c.bytes, kFirstFontOffset, 0xfffffff0); }},
        Damage{"offset_table_cut_by_file_end",
               [](TinyCollection& c) {
                 // The 12-byte offset table would start 6 bytes before the file ends.
                 put_u32(c.bytes, kFirstFontOffset, static_cast<std::uint32_t>(c.bytes.size() - 6));
               }},
        Damage{"table_count_past_file",
               [](TinyCollection& c) { put_u16(c.bytes, c.font_starts[1] + kTableCount, 0xffff); }},
        Damage{"directory_runs_into_next_font",
               [](TinyCollection& c) { put_u16(c.bytes, c.font_starts[0] + kTableCount, 3); }},
        Damage{"fonts_share_a_directory",
               [](TinyCollection& c) { put_u32(c.bytes, kFirstFontOffset + 4, c.font_starts[0]); }},
        Damage{"name_table_past_file",
               [](TinyCollection& c) {
                 put_u32(c.bytes, c.font_starts[0] + kNameRecordOffset, 0xfffffffa);
               }},
        Damage{"name_count_past_file",
               [](TinyCollection& c) { put_u16(c.bytes, c.name_tables[1] + kNameCount, 0xffff); }},
        Damage{
            "string_offset_past_file",
            [](TinyCollection& c) { put_u16(c.bytes, c.name_tables[0] + kStringOffset, 0xffff); }},
        Damage{"record_offset_past_file",
               [](TinyCollection& c) {
                 put_u16(c.bytes, c.name_tables[1] + kPostScriptRecord + kRecordOffset, 0xfff0);
               }},
        Damage{"record_length_past_file",
               [](TinyCollection& c) {
                 put_u16(c.bytes, c.name_tables[1] + kPostScriptRecord + kRecordLength, 0xffff);
               }}),
    [](const auto& test) { return std::string(test.param.description); });

// The tiny layout ends with the name tables, so every cut removes something that is read.
TEST(TruncatedCollection, IsInvalidDataWhereverItIsCut) {
  // The undamaged bytes must explode successfully, so every failure below comes from the cut
  // alone.
  const std::string whole = two_fonts().bytes;
  {
    TempFolder folder;
    ASSERT_TRUE(explode(folder.write("whole.ttc", whole), folder.path() / "out"));
  }
  // Every prefix, from the empty file up to one byte short of the whole.
  for (std::size_t length = 0; length < whole.size(); ++length)
    expect_invalid_data_and_nothing_written(whole.substr(0, length),
                                            "cut at " + std::to_string(length));
}

}  // namespace
}  // namespace ttc_explode
