/*
 * Tests the writer of incremental updates: a 64-bit digest, two byte helpers, and the update that
 * saved_update appends for files whose last section is a classic table or a cross-reference
 * stream. Most tests load a file built in memory, change objects, save, check the appended bytes
 * and then reopen the whole file with the library's own reader. saved_update returns only the
 * appended bytes, so a file offset is found as the full length minus the update length plus a
 * position inside the update. classic_pdf and stream_pdf build the two kinds of input.
 */
#include <gtest/gtest.h>

#include "cos/write_changes.hpp"
#include "digest64.hpp"
#include "pdf_builder.hpp"
#include "render.hpp"
#include "save_fixtures.hpp"

namespace quirepdf::cos {
namespace {

using quirepdf::testing::bytes_of;
using quirepdf::testing::load_memory;
using quirepdf::testing::PdfBuilder;
using quirepdf::testing::saved_update;

// Writes each of the eight bytes as two lowercase hex digits in order, so expected digests can be
// given as sixteen-character text.
std::string hex(const std::array<std::uint8_t, 8>& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

TEST(Digest64, KnownValues) {
  Digest64 abc;
  abc.feed("abc");
  EXPECT_EQ(hex(abc.finish()), "80a160d4c7dbc682");
  // A digest that was fed nothing still finishes to a fixed value, distinct from that of "abc".
  EXPECT_EQ(hex(Digest64().finish()), "e1c303d4c7dbc682");
  // Several whole blocks and a partial one, each block read most significant byte first.
  Digest64 blocks;
  blocks.feed("0 obj\n<</Type/Page/Contents 4 0 R>>\nendobj\n");
  EXPECT_EQ(hex(blocks.finish()), "545134dfb1efb7a3");
  // Feeding in pieces is feeding at once.
  Digest64 pieces;
  // The 30 bytes go in as pieces of 10, 3 and 17, so input left over in one feed call must carry
  // into the next.
  pieces.feed("abcdefghij");
  pieces.feed("klm");
  pieces.feed("nopqrstuvwxyz0123");
  Digest64 whole;
  whole.feed("abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(pieces.finish(), whole.finish());
}

TEST(WriteHelpers, BytesAndRuns) {
  // be_bytes writes the value most significant byte first into exactly the given width: 0x1234 in
  // 2 bytes is 12 34, in 3 bytes a zero byte is put in front, and width 0 gives nothing.
  EXPECT_EQ(be_bytes(0x1234, 2), "\x12\x34");
  // The length argument is needed because a literal starting with a NUL byte would otherwise be
  // read as empty.
  EXPECT_EQ(be_bytes(0x1234, 3), std::string("\x00\x12\x34", 3));
  EXPECT_EQ(be_bytes(7, 0), "");
  using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // number_runs groups consecutive object numbers into (first, count) pairs, the headers of table
  // subsections: 5, 6, 7 become {5, 3}, and 9 after the gap at 8 starts {9, 1}.
  EXPECT_EQ(number_runs({{5, 0}, {6, 0}, {7, 0}, {9, 0}}), (Runs{{5, 3}, {9, 1}}));
  EXPECT_EQ(number_runs({}), Runs{});
}

// Objects 3 to 9 are each a string of their own number, so /Size 10 covers 0 to 9; trailer_extra
// is appended to the trailer dictionary, which is how the identifier test puts in its /ID values.
std::string classic_pdf(const std::string& trailer_extra = {}) {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</Type/Pages/Kids[]/Count 0>>");
  for (std::uint32_t n = 3; n <= 9; ++n) pdf.object(n, "(" + std::to_string(n) + ")");
  const auto xref = pdf.classic_xref("/Size 10/Root 1 0 R" + trailer_extra);
  return pdf.startxref(xref).bytes();
}

// A file whose only section is a cross-reference stream, kept small so that offsets stay
// below 256.
std::string stream_pdf(const std::string& id = {}) {
  std::string bytes = "%PDF-1.5\n";
  const std::size_t catalog = bytes.size();
  bytes += "1 0 obj <</Type/Catalog>> endobj\n";
  const std::size_t xref = bytes.size();
  // Three rows for /W [1 1 1], each a type byte, an offset byte and a generation byte: a free row
  // for object 0, the catalog's offset and this stream's own offset; casting an offset to char
  // keeps only its low byte, hence the limit of 256.
  const std::string rows = std::string("\x00\x00\xff", 3) + "\x01" +
                           std::string(1, static_cast<char>(catalog)) + std::string(1, '\0') +
                           "\x01" + std::string(1, static_cast<char>(xref)) + std::string(1, '\0');
  // /Length 9 matches the three three-byte rows; the id argument is spliced into the stream
  // dictionary.
  bytes += "2 0 obj <</Type/XRef/W[1 1 1]/Size 3/Root 1 0 R" + id + "/Length 9>>stream\n" + rows +
           "\nendstream endobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return bytes;
}

TEST(WriteChanges, ClassicUpdateWithoutChangesStillHasASubsection) {
  Document document = load_memory(classic_pdf());
  const std::uint64_t old_startxref = document.startxref();
  const std::string update = saved_update(document);
  // Even with nothing changed the update has a table whose one subsection lists object 0 as the
  // free head, then a trailer opening with a new /ID.
  const std::string expected_start = "xref\n0 1\n0000000000 65535 f \ntrailer\n<</ID[<";
  EXPECT_EQ(update.substr(0, expected_start.size()), expected_start);
  // /Prev is the startxref of the loaded file, so the new section chains back to the old one.
  EXPECT_NE(
      update.find(fmt::format("\n/Prev {}\n/Root 1 0 R\n/Size 10>>\nstartxref\n", old_startxref)),
      std::string::npos)
      << update;
  EXPECT_TRUE(update.ends_with("%%EOF\n"));
  // Our own reader takes the update.
  Document reopened = load_memory(bytes_of(document));
  EXPECT_EQ(reopened.xref_sections().size(), 2u);
  EXPECT_EQ(display_rendered(*reopened.get_object({3, 0})), "(3)");
}

TEST(WriteChanges, ClassicRunsAndSecondSaveChainsPrev) {
  Document document = load_memory(classic_pdf());
  // Changing 5, 6, 7 and 9 leaves 8 out, so the table needs two subsections.
  for (std::uint32_t n : {5u, 6u, 7u, 9u})
    document.update_object(n, 0, Object::parens_string("new " + std::to_string(n)), {});
  const std::string first = saved_update(document);
  const std::size_t table = first.find("xref\n");
  ASSERT_NE(table, std::string::npos);
  const std::size_t five = first.find("5 0 obj\n(new 5)\nendobj\n");
  ASSERT_NE(five, std::string::npos);
  const std::string head = first.substr(table, first.find("trailer") - table);
  EXPECT_EQ(head.substr(0, 9), "xref\n5 3\n");
  EXPECT_NE(head.find("\n9 1\n"), std::string::npos);
  // "xref\n" is 5 bytes, "5 3\n" 4, three rows of 20, "9 1\n" 4 and one more row of 20: 93 bytes,
  // which holds only if every row is exactly 20 bytes.
  EXPECT_EQ(head.size(), 5 + 4 + 20 * 3 + 4 + 20);
  // The entry for object 5 holds its offset from the header.
  const std::uint64_t file_offset = bytes_of(document).size() - first.size() + five;
  // The first row begins at byte 9 of head, right after "xref\n5 3\n".
  EXPECT_EQ(head.substr(9, 20), fmt::format("{:010} 00000 n \n", file_offset));

  // startxref now names the first update's table, which the second update must give as /Prev.
  const std::uint64_t first_section = document.startxref();
  document.update_object(3, 0, Object::number(3), {});
  // Generation 65535 checks that the generation is written as given and not reset to 0.
  document.update_object(4, 65535, Object::number(4), {});
  const std::string second = saved_update(document);
  EXPECT_NE(second.find(fmt::format("/Prev {}\n", first_section)), std::string::npos);
  // Each row is the offset and the generation, zero-filled to 10 and 5 digits.
  const std::uint64_t four = bytes_of(document).size() - second.size() + second.find("4 65535 obj");
  // Object 3 is written just before object 4, so its offset is object 4's minus the length of its
  // own text; both rows share the subsection "3 2".
  EXPECT_NE(second.find(fmt::format("xref\n3 2\n{:010} 00000 n \n{:010} 65535 n \n",
                                    four - std::string_view("3 0 obj\n3\nendobj\n").size(), four)),
            std::string::npos)
      << second;
  Document reopened = load_memory(bytes_of(document));
  EXPECT_EQ(display_rendered(*reopened.get_object({9, 0})), "(new 9)");
  EXPECT_EQ(display_rendered(*reopened.get_object({3, 0})), "3");
  EXPECT_EQ(reopened.xref_sections().size(), 3u);
}

TEST(WriteChanges, FileIdentifier) {
  struct Case {
    std::string trailer_id;
    bool keeps_first;
  };
  // A two-element /ID array, with hex or literal strings, keeps its first element; a missing,
  // empty, non-string or non-array /ID is replaced by an array whose two elements are equal.
  const Case cases[] = {
      {"", false},      {"/ID[<aabb><ccdd>]", true}, {"/ID[(lit)(x)]", true},
      {"/ID[]", false}, {"/ID[1 2]", false},         {"/ID<aabb>", false},
  };
  for (const Case& c : cases) {
    Document document = load_memory(classic_pdf(c.trailer_id));
    // The old /ID is copied before saving, because saving replaces the trailer's /ID.
    const Object old_id = document.trailer().get("ID") ? *document.trailer().get("ID") : Object();
    saved_update(document);
    const Array* id = document.trailer().get("ID")->as_array();
    ASSERT_NE(id, nullptr) << c.trailer_id;
    ASSERT_EQ(id->size(), 2u);
    EXPECT_EQ((*id)[1].kind(), Object::Kind::HexString);
    EXPECT_EQ((*id)[1].as_string_bytes()->size(), 8u);
    if (c.keeps_first)
      EXPECT_TRUE((*id)[0].eq((*old_id.as_array())[0])) << c.trailer_id;
    else
      EXPECT_TRUE((*id)[0].eq((*id)[1])) << c.trailer_id;
  }
}

TEST(WriteChanges, StreamUpdateWithoutChangesListsOnlyItself) {
  Document document = load_memory(stream_pdf());
  // The new cross-reference stream takes the next free number, and saving moves next_object_number
  // on by one.
  const std::uint32_t next = document.next_object_number();
  const std::string update = saved_update(document);
  EXPECT_EQ(update.substr(0, 8), fmt::format("{} 0 obj\n", next));
  EXPECT_EQ(document.next_object_number(), next + 1);
  Document reopened = load_memory(bytes_of(document));
  auto xref = reopened.get_object({next, 0});
  ASSERT_TRUE(xref.has_value());
  const Dictionary& dictionary = xref->as_stream()->dictionary;
  // /Index [next 1]: the stream lists only its own entry.
  EXPECT_EQ(display_rendered(*dictionary.get("Index")), fmt::format("[{}\n1]", next));
  // /W [1 1 0]: no generation field, and a single offset byte is enough while the file stays under
  // 256 bytes.
  EXPECT_EQ(display_rendered(*dictionary.get("W")), "[1\n1\n0]");
  // /Prev points at the old cross-reference stream object.
  EXPECT_EQ(display_rendered(*dictionary.get("Prev")),
            std::to_string(stream_pdf().find("2 0 obj")));
}

TEST(WriteChanges, ObjectStreamsHoldTwentyObjects) {
  // 20 added objects fill one object stream; 21 need a second that holds the one left over.
  for (const std::uint32_t count : {20u, 21u}) {
    Document document = load_memory(stream_pdf());
    // Pages, catalogs, streams and other generations stay outside object streams.
    document.update_object(
        1, 0,
        Object(Dictionary{{Name("Type"), Object::name("Catalog")}, {Name("X"), Object::number(1)}}),
        {});
    document.update_object(2, 3, Object::number(3), {});
    std::vector<std::uint32_t> added;
    for (std::uint32_t i = 0; i < count; ++i)
      added.push_back(document.add_object(Object::number(i)));
    saved_update(document);
    Document reopened = load_memory(bytes_of(document));
    for (std::uint32_t i = 0; i < count; ++i) {
      auto object = reopened.get_object({added[i], 0});
      ASSERT_TRUE(object.has_value());
      EXPECT_EQ(*object->as_number(), i);
    }
    EXPECT_EQ(*reopened.get_object({2, 3})->as_number(), 3);
    // Object streams take the numbers after the added objects, then the cross-reference stream.
    const std::uint32_t first_stream = added.back() + 1;
    const std::uint32_t streams = count == 20 ? 1 : 2;
    for (std::uint32_t s = 0; s < streams; ++s) {
      auto stream = reopened.get_object({first_stream + s, 0});
      ASSERT_NE(stream->as_stream(), nullptr);
      EXPECT_EQ(*stream->as_stream()->dictionary.get("N")->as_number(), s == 0 ? 20 : 1);
    }
    EXPECT_EQ(reopened.startxref(), document.startxref());
    EXPECT_EQ(document.next_object_number(), first_stream + streams + 1);
  }
}

TEST(WriteChanges, OffsetFieldGrowsWithTheOffsets) {
  // A 300-byte separator pushes the update's offsets past 255, so the offset field grows from one
  // byte, /W [1 1 0], to two, /W [1 2 0].
  for (const auto& [separator, width] :
       {std::pair<std::string, std::string>{"", "[1\n1\n0]"},
        std::pair<std::string, std::string>{std::string(300, '%'), "[1\n2\n0]"}}) {
    Document document = load_memory(stream_pdf());
    document.update_object(1, 0, Object(Dictionary{{Name("Type"), Object::name("Catalog")}}), {});
    // Object 1 is updated twice before saving; only the second value is read back.
    document.update_object(
        1, 0,
        Object(Dictionary{{Name("Type"), Object::name("Catalog")}, {Name("Y"), Object::number(2)}}),
        {});
    saved_update(document, separator);
    Document reopened = load_memory(bytes_of(document));
    // The cross-reference stream took the last number handed out.
    auto xref = reopened.get_object({document.next_object_number() - 1, 0});
    EXPECT_EQ(display_rendered(*xref->as_stream()->dictionary.get("W")), width);
    EXPECT_EQ(display_rendered(*reopened.get_object({1, 0})), "<</Type/Catalog\n/Y 2>>");
  }
}

}  // namespace
}  // namespace quirepdf::cos
