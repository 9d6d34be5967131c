/*
 * Tests reading one cross-reference section, either a classic table or a cross-reference stream,
 * through read_xref_section over a file held in memory. The tests check the entries that
 * lookup_raw and lookup give, max_object_number, the warnings logged under kTarget, which inputs
 * are refused, and the off-by-one repair over a list of sections. read_section returns the full
 * result, for tests of refused input, while section_of expects success and hands back only the
 * section. The helpers offset, kFree, kNotPresent and malformed build the expected entries.
 */
#include <gtest/gtest.h>

#include "buffered_reader.hpp"
#include "cos/xref_stream.hpp"
#include "cos/xref_table.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using Strings = std::vector<std::string>;

// Log target of the section reader, whose warnings the tests compare.
constexpr const char* kTarget = "quirepdf::cos::xreftable";

platform::Result<LoadedSection> read_section(const std::string& bytes) {
  MemoryReadWriteSeek file(bytes);
  BufferedReader reader(file);
  NullResolver resolver;
  return read_xref_section(reader, "x.pdf", resolver);
}

std::unique_ptr<XrefSection> section_of(const std::string& bytes) {
  auto loaded = read_section(bytes);
  EXPECT_TRUE(loaded.has_value()) << bytes;
  // After the EXPECT records a failed read, a null section is returned.
  return loaded ? std::move(loaded->section) : nullptr;
}

// Entry for an object in use at byte at with the given generation.
XrefEntry offset(std::uint64_t at, std::uint16_t generation = 0) {
  return {XrefEntry::Offset{at, generation}};
}
const XrefEntry kFree{XrefEntry::Free{}};
const XrefEntry kNotPresent{XrefEntry::NotPresent{}};
// A malformed entry keeps the text of its row.
XrefEntry malformed(std::string_view row) { return {XrefEntry::Malformed::of(row)}; }

const std::string kTrailer = "trailer\n<</Size 3>>\n";

TEST(XrefTable, EntriesAreTwentyBytesEach) {
  const std::string crlf =
      "xref\n0 3\n0000000000 65535 f\r\n0000000015 00000 n\r\n"
      "0000000099 00002 n\r\n" +
      kTrailer;
  auto section = section_of(crlf);
  EXPECT_EQ(section->lookup_raw(0), kFree);
  EXPECT_EQ(section->lookup_raw(1), offset(15));
  EXPECT_EQ(section->lookup_raw(2), offset(99, 2));
  // Number 3 lies past the subsection's last number, 2.
  EXPECT_EQ(section->lookup_raw(3), kNotPresent);
  EXPECT_EQ(section->max_object_number(), 2u);
}

// Rows end in one to three white-space bytes, or more, as qpdf reads them: each entry lies
// where its row says, with no warning, and the trailer after the table is read.
TEST(XrefTable, RowsOfNineteenToTwentyOneBytes) {
  const struct {
    const char* name;
    Strings ends;  // the ends of the three rows
  } cases[] = {
      {"19 bytes", {"\n", "\n", "\n"}},
      {"21 bytes", {" \r\n", " \r\n", " \r\n"}},
      {"21 bytes, two carriage returns", {"\r\r\n", "\r\r\n", "\r\r\n"}},
      {"mixed, as qpdf's no-space-in-xref.pdf", {"\n", "   \n", "\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = "xref\n0 3\n0000000000 65535 f" + c.ends[0] +
                              "0000000015 00000 n" + c.ends[1] + "0000000099 00002 n" +
                              c.ends[2] + kTrailer;
    Capture capture(Level::Warn);
    auto loaded = read_section(bytes);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->section->lookup_raw(0), kFree);
    EXPECT_EQ(loaded->section->lookup_raw(1), offset(15));
    EXPECT_EQ(loaded->section->lookup_raw(2), offset(99, 2));
    EXPECT_EQ(loaded->section->max_object_number(), 2u);
    ASSERT_NE(loaded->trailer.get("Size"), nullptr);
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().message;
  }
}

// The table lists 0 to 9, then a later subsection "3 2" covering 3 and 4.
TEST(XrefTable, OnlyTheNearestSubsectionIsConsulted) {
  std::string table = "xref\n0 10\n";
  for (int i = 0; i < 10; ++i) table += "0000000100 00000 n\r\n";
  table += "3 2\n0000000300 00000 n\r\n0000000400 00000 n\r\n" + kTrailer;
  auto section = section_of(table);
  // Number 2 is read from the first subsection and 4 from the later one.
  EXPECT_EQ(section->lookup_raw(2), offset(100));
  EXPECT_EQ(section->lookup_raw(4), offset(400));
  // 6 falls past the end of "3 2", the subsection with the greatest start not above 6, and the row
  // for 6 in "0 10" is not used.
  EXPECT_EQ(section->lookup_raw(6), kNotPresent);
  EXPECT_EQ(section->max_object_number(), 4u);
}

// The walk over listed numbers reads each entry where it lies; it must give what lookup_raw
// gives, a later subsection's entries where two overlap, and stop when told.
TEST(XrefTable, VisitsEachListedNumberAsLookupFindsIt) {
  // Six rows with offsets 110 to 115.
  std::string table = "xref\n0 6\n";
  for (int i = 0; i < 6; ++i) table += "00000001" + std::to_string(10 + i) + " 00000 n\r\n";
  // "3 2" overlaps 3 and 4 with a free row and a row whose offset holds an x; "9 1" adds 9 after a
  // gap.
  table += "3 2\n0000000000 00001 f\r\n00000x0400 00000 n\r\n9 1\n0000000900 00002 n\r\n";
  auto section = section_of(table + kTrailer);
  std::vector<std::uint32_t> seen;
  section->visit_listed([&](std::uint32_t number, const XrefEntry& entry) {
    seen.push_back(number);
    EXPECT_EQ(entry, section->lookup_raw(number)) << number;
    return true;
  });
  // Each listed number is visited once, and 3 and 4 are not repeated for the overlap.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 9}));
  EXPECT_EQ(section->lookup_raw(3), kFree);
  // 5 is listed in "0 6" but is not found, as with 6 in the previous test.
  EXPECT_EQ(section->lookup_raw(5), kNotPresent);
  std::size_t visits = 0;
  // The callback returns true on the first visit and false on the second, so the walk stops after
  // two.
  section->visit_listed([&](std::uint32_t, const XrefEntry&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2u);
}

// Room for the entries is made at once only up to what the caller says the file holds: a count
// of billions in a small file reads as it does without any room made.
TEST(XrefTable, RoomForEntriesIsBoundedByTheFile) {
  // A count of four billion rows in a file of a few dozen bytes.
  const std::string claim =
      "xref\n0 4000000000\n0000000000 65535 f\r\n0000000015 00000 n\r\n" + kTrailer + "%%EOF";
  // The last argument of read_xref_section is the room the caller says the file holds.
  const auto read_with_room = [&](std::uint64_t room) {
    Capture capture;
    MemoryReadWriteSeek file(claim);
    BufferedReader reader(file);
    NullResolver resolver;
    auto loaded = read_xref_section(reader, "x.pdf", resolver, room);
    std::string shown = loaded ? "read" : loaded.error().text();
    return std::pair(shown, capture.messages(Level::Warn, kTarget));
  };
  const auto without_room = read_with_room(0);
  EXPECT_FALSE(without_room.second.empty());
  // With room equal to the file size, the result and the warnings match those read with room 0.
  EXPECT_EQ(read_with_room(claim.size()), without_room);
}

TEST(XrefTable, LineFields) {
  struct Case {
    std::string line;
    XrefEntry entry;
  };
  const Case cases[] = {
      {"0000000000 65535 f\r\n", kFree},
      {"+000001234 00000 n\r\n", offset(1234)},
      {"0000001234 00000 x\r\n", kNotPresent},
      // blanks before the entry are skipped with the header's: the entry reads shifted
      {"      1234 00000 n\r\n", kNotPresent},
      // in use at no place that can be read: refused by name when the object is read
      {"0000+01234 00000 n\r\n", malformed("0000+01234 00000 n\r\n")},
      {"0000001234 99999 n\r\n", malformed("0000001234 99999 n\r\n")},
      {"00000012x4 00000 n\r\n", malformed("00000012x4 00000 n\r\n")},
      {"0000001234 00007 n  ", offset(1234, 7)},  // bytes 18 and 19 are never looked at
  };
  for (const Case& c : cases) {
    // Each line is the only row, for object 5.
    auto section = section_of("xref\n5 1\n" + c.line + kTrailer);
    EXPECT_EQ(section->lookup_raw(5), c.entry) << c.line;
  }
}

TEST(XrefTable, GenerationsAndHeaders) {
  auto section = section_of("xref\n5 2\n0000000010 00000 n\r\n0000000000 00003 f\r\n" + kTrailer);
  // An offset entry is found only with its own generation, 0 here.
  EXPECT_EQ(section->lookup(Id{5, 0}), offset(10));
  EXPECT_EQ(section->lookup(Id{5, 1}), kNotPresent);
  EXPECT_EQ(section->lookup(Id{6, 9}), kFree);  // free entries whatever the generation

  Capture capture;
  // "3.0" is not an integer count, so the section is refused.
  auto bad_count = read_section("xref\n0 3.0\n0000000000 65535 f\r\n" + kTrailer);
  ASSERT_FALSE(bad_count.has_value());
  EXPECT_EQ(capture.messages(Level::Warn, kTarget),
            Strings{"x.pdf:10 3.0\\n: Expected object count in xref table"});

  // An empty subsection "5 0" still counts: max_object_number is 5 + 0 - 1 = 4.
  auto empty_last = section_of("xref\n0 1\n0000000000 65535 f\r\n5 0\n" + kTrailer);
  EXPECT_EQ(empty_last->max_object_number(), 4u);
}

TEST(XrefTable, TruncatedTableKeepsWholeEntries) {
  Capture capture;
  // The third row has only 5 of its 20 bytes.
  auto loaded = read_section("xref\n0 3\n0000000000 65535 f\r\n0000000015 00000 n\r\n00000");
  // The table ends with the file: no trailer follows, so the section is refused.
  ASSERT_FALSE(loaded.has_value());
  const Strings warnings = capture.messages(Level::Warn, kTarget);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find(": Error while reading xref table: failed to fill whole buffer"),
            std::string::npos);
  EXPECT_NE(warnings[1].find(": Stream ended in xref table"), std::string::npos);
}

TEST(XrefTable, SectionStartMustBeATableOrStream) {
  Capture capture;
  // Empty input, only a comment, and a trailer with no xref keyword before it.
  for (const char* bad : {"", "   % only a comment\n", "trailer <<>>"}) {
    auto loaded = read_section(bad);
    ASSERT_FALSE(loaded.has_value()) << bad;
    EXPECT_EQ(loaded.error().find<platform::IoError>()->kind(),
              platform::IoErrorKind::InvalidInput);
  }
  EXPECT_EQ(capture.messages(Level::Warn, kTarget).size(), 3u);
  capture.clear();
  // An object with /Type/XRef but no stream is refused.
  auto not_stream = read_section("7 0 obj\n<</Type/XRef>>\nendobj\n");
  ASSERT_FALSE(not_stream.has_value());
  EXPECT_NE(capture.messages(Level::Warn, kTarget).at(0).find(": expected an XRefStm stream"),
            std::string::npos);
}

// A cross-reference stream without filters.
std::string xref_stream(const std::string& dictionary_entries, const std::string& rows) {
  // Object 9 with /Length set to the size of the rows.
  return "9 0 obj\n<<" + dictionary_entries + "/Length " + std::to_string(rows.size()) +
         ">>\nstream\n" + rows + "\nendstream\nendobj\n";
}

TEST(XrefStream, RowsAndWidths) {
  // /W [1 2 1]: a free row, an offset row, a compressed row and an unknown type.
  const std::string rows = std::string("\x00\x00\x00\xff", 4) + std::string("\x01\x01\x02\x00", 4) +
                           std::string("\x02\x00\x09\x03", 4) + std::string("\x07\x00\x00\x00", 4);
  Capture capture;
  auto section = section_of(xref_stream("/W[1 2 1]/Size 4", rows));
  EXPECT_FALSE(section->is_classic());
  EXPECT_EQ(section->lookup_raw(0), kFree);
  EXPECT_EQ(section->lookup_raw(1), offset(258));
  EXPECT_EQ(section->lookup_raw(2), (XrefEntry{XrefEntry::Compressed{9, 3}}));
  EXPECT_EQ(section->lookup_raw(3), kNotPresent);
  EXPECT_EQ(section->lookup_raw(4), kNotPresent);
  // Compressed entries match whatever generation is asked for.
  EXPECT_EQ(section->lookup(Id{2, 5}), (XrefEntry{XrefEntry::Compressed{9, 3}}));
  // /Size 4 lists objects 0 to 3.
  EXPECT_EQ(section->max_object_number(), 3u);
  EXPECT_EQ(capture.messages(Level::Warn, kTarget), Strings{"unknown row type in /XRefStm: 7"});

  // Without a type field every row is in use.
  auto typeless = section_of(xref_stream("/W[0 2 1]/Size 1", std::string("\x00\x20\x01", 3)));
  EXPECT_EQ(typeless->lookup(Id{0, 1}), offset(32, 1));
}

TEST(XrefStream, RefusedWidths) {
  struct Case {
    std::string w;
    std::string warning;
  };
  // A width of 9 is too wide, two widths are too few, /W missing or not an array is refused, and
  // all zero widths give rows of no bytes.
  const Case cases[] = {
      {"/W[1 2 9]", "impossible value 9 found in /W parameter of /XRefStm "},
      {"/W[1 2]", "expected /XRefStm to have /W [1 2 3].  "},
      {"", "expected /XRefStm to have /W [1 2 3].  "},
      {"/W 5", "expected /XRefStm to have /W [1 2 3].  "},
      {"/W[0 0 0]", "/W [0 0 0] in /XRefStm gives rows of no bytes"},
  };
  for (const Case& c : cases) {
    Capture capture;
    // The data "abcd" is never read as rows, since each /W is refused first.
    auto loaded = read_section(xref_stream(c.w + "/Size 1", "abcd"));
    ASSERT_FALSE(loaded.has_value()) << c.w;
    EXPECT_EQ(capture.messages(Level::Warn, kTarget), Strings{c.warning}) << c.w;
  }
  // Elements that are no numbers are skipped; a fourth number is ignored.
  auto section = section_of(xref_stream("/W[1 /x 1 1 12]/Size 1", std::string("\x01\x05\x00", 3)));
  EXPECT_EQ(section->lookup_raw(0), offset(5));
}

TEST(XrefStream, IndexAndSize) {
  const std::string row = std::string("\x01\x10\x00", 3);
  {
    Capture capture;
    // The odd trailing 10 is dropped, leaving the pair 0 3.
    auto section = section_of(xref_stream("/W[1 1 1]/Index[0 3 10]", row + row + row));
    EXPECT_EQ(section->lookup_raw(2), offset(16));
    EXPECT_EQ(capture.messages(Level::Warn, kTarget),
              Strings{"/Index contained an odd number of integers"});
  }
  {
    Capture capture;
    // Skipping /x leaves the pairs 0 1 and 5 1, so 0 and 5 are listed and 1 is not.
    auto section = section_of(xref_stream("/W[1 1 1]/Index[0 1 /x 5 1]", row + row));
    EXPECT_EQ(section->lookup_raw(0), offset(16));
    EXPECT_EQ(section->lookup_raw(5), offset(16));
    EXPECT_EQ(section->lookup_raw(1), kNotPresent);
    EXPECT_EQ(capture.messages(Level::Warn, kTarget),
              Strings{"Unexpected /x in /XRefStm's /Index."});
  }
  {
    Capture capture;
    // /Index that is not an array is refused.
    auto refused = read_section(xref_stream("/W[1 1 1]/Index 5", row));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(capture.messages(Level::Warn, kTarget), Strings{"Strange value for /Index: 5"});
  }
  {
    // Neither /Index nor /Size: rows until the data end, inside a row here.
    Capture capture;
    // Seven bytes hold two whole rows and one byte more, so objects 0 and 1 are kept.
    auto section = section_of(xref_stream("/W[1 1 1]", row + row + "\x01"));
    EXPECT_EQ(section->lookup_raw(1), offset(16));
    EXPECT_EQ(section->max_object_number(), 1u);
    const Strings warnings = capture.messages(Level::Warn, kTarget);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("Expected valid /Size or /Index in /XRefStm <<", 0), 0u);
    EXPECT_EQ(warnings[1],
              "/XRefStm stream was shorter than expected: failed to fill whole buffer");
  }
  {
    // One row more than asked for is left over.
    Capture capture;
    // /Size 1 reads one row, leaving the second row's 3 bytes.
    auto section = section_of(xref_stream("/W[1 1 1]/Size 1", row + row));
    EXPECT_EQ(capture.messages(Level::Warn, kTarget), Strings{"3 bytes left unread in /XRefStm"});
  }
  {
    // /Index [0 0] lists nothing.
    auto empty = section_of(xref_stream("/W[1 1 1]/Index[0 0]", ""));
    EXPECT_EQ(empty->max_object_number(), 0u);
  }
}

TEST(XrefSections, OffByOneRepairOnlyForTheSectionReadLast) {
  // The table starts at 1, yet its first row is the free head, so every row sits one number too
  // high.
  const std::string defect =
      "xref\n1 4\n0000000000 65535 f\r\n0000000010 00000 n\r\n"
      "0000000020 00000 n\r\n0000000030 00000 n\r\n" +
      kTrailer;
  {
    XrefSections sections;
    sections.push_back(section_of(defect));
    Capture capture;
    repair_off_by_one(sections);
    EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos::doc"),
              Strings{"repaired off-by-one error in xref table"});
    EXPECT_EQ(sections[0]->lookup_raw(0), kFree);
    // After repair the rows count from 0: object 1 at 10 and object 3 at 30.
    EXPECT_EQ(sections[0]->lookup_raw(1), offset(10));
    EXPECT_EQ(sections[0]->lookup(Id{3, 0}), offset(30));
    EXPECT_EQ(sections[0]->max_object_number(), 5u);
    EXPECT_EQ(highest_object_number(sections), 5u);
  }
  {
    // With a second section pushed after the defective one, the repair leaves the defective one
    // unchanged.
    XrefSections sections;
    sections.push_back(section_of(defect));
    sections.push_back(section_of("xref\n0 1\n0000000000 65535 f\r\n" + kTrailer));
    repair_off_by_one(sections);
    EXPECT_EQ(sections[0]->lookup_raw(1), kFree);  // the newer section stays as it is
  }
}

}  // namespace
}  // namespace quirepdf::cos
