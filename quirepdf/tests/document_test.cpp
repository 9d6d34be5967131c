#include <zlib.h>

#include <gtest/gtest.h>

#include "cos/document.hpp"
#include "pdf_builder.hpp"
#include "platform/log.hpp"
#include "render.hpp"
#include "reverse_find.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::PdfBuilder;
using Strings = std::vector<std::string>;

constexpr const char* kTarget = "quirepdf::cos::doc";

platform::Result<Document> load(const std::string& bytes) {
  return Document::load(std::make_unique<MemoryReadWriteSeek>(bytes), "mem.pdf");
}

Document must_load(const std::string& bytes) {
  auto document = load(bytes);
  if (!document) ADD_FAILURE() << document.error().text();
  return std::move(*document);
}

std::string shown(Document& document, Id id) {
  auto object = document.get_object(id);
  return object ? display_rendered(*object) : "error: " + object.error().text();
}

// Three objects and a classic table.
std::string simple_pdf(const std::string& junk = {}) {
  PdfBuilder pdf(junk);
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>")
      .object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
  const auto xref = pdf.classic_xref("/Size 4/Root 1 0 R");
  return pdf.startxref(xref).bytes();
}

TEST(Document, LoadsAndReadsObjectsLazily) {
  Document document = must_load(simple_pdf());
  EXPECT_EQ(document.version().major, 1);
  EXPECT_EQ(document.version().minor, 7);
  EXPECT_EQ(document.header_offset(), 0u);
  EXPECT_EQ(document.next_object_number(), 4u);
  EXPECT_TRUE(document.cache().clean_count() == 0);
  EXPECT_EQ(shown(document, {2, 0}), "<</Type/Pages\n/Count 1\n/Kids[3 0 R]>>");
  EXPECT_EQ(document.cache().clean_count(), 1u);
  // Unknown numbers and wrong generations read as null and are cached as clean.
  EXPECT_EQ(shown(document, {9, 0}), "null");
  EXPECT_EQ(shown(document, {3, 1}), "null");
  EXPECT_FALSE(document.has_changes());
  EXPECT_FALSE(document.is_encrypted());
}

// Read without its arrays, an object keeps its other values and is not cached; read whole
// later, it has them all.
TEST(Document, ObjectsReadWithoutArrays) {
  Document document = must_load(simple_pdf());
  auto pages = document.get_object_without_arrays({2, 0});
  ASSERT_TRUE(pages);
  EXPECT_EQ(display_rendered(*pages), "<</Type/Pages\n/Count 1\n/Kids[]>>");
  EXPECT_TRUE(document.cache().clean_count() == 0);
  EXPECT_EQ(shown(document, {2, 0}), "<</Type/Pages\n/Count 1\n/Kids[3 0 R]>>");
  auto cached = document.get_object_without_arrays({2, 0});
  ASSERT_TRUE(cached);
  EXPECT_EQ(display_rendered(*cached), "<</Type/Pages\n/Count 1\n/Kids[3 0 R]>>");
}

// A save replaces the document's file box. The bytes read ahead from the file before are not
// taken for the new file's, however many times each box has been taken.
TEST(Document, ReadAheadIsNotTrustedAcrossAReplacedFile) {
  const std::string before = simple_pdf();
  std::string after = before;
  const std::size_t count = after.find("/Count 1");
  ASSERT_NE(count, std::string::npos);
  after.replace(count, 8, "/Count 7");
  for (int takes_of_new_file = 0; takes_of_new_file < 4; ++takes_of_new_file) {
    Document document = must_load(before);
    EXPECT_EQ(shown(document, {1, 0}), "<</Type/Catalog\n/Pages 2 0 R>>");
    document.file() = ReadWriteSeekBox(std::make_unique<MemoryReadWriteSeek>(after));
    for (int i = 0; i < takes_of_new_file; ++i) TakenFile taken(document.file(), "elsewhere");
    EXPECT_EQ(shown(document, {2, 0}), "<</Type/Pages\n/Count 7\n/Kids[3 0 R]>>")
        << takes_of_new_file;
  }
}

TEST(Document, OffsetsCountFromTheHeader) {
  Document document = must_load(simple_pdf(std::string(100, '#')));
  EXPECT_EQ(document.header_offset(), 100u);
  EXPECT_EQ(shown(document, {3, 0}), "<</Type/Page\n/MediaBox[0 0 612 792]\n/Parent 2 0 R>>");

  // Without a header everything counts from the start of the file, version 1.4.
  PdfBuilder headless;
  std::string bytes = simple_pdf();
  bytes.replace(0, 8, "%XYZ-1.7");
  Document plain = must_load(bytes);
  EXPECT_EQ(plain.header_offset(), 0u);
  EXPECT_EQ(plain.version().major, 1);
  EXPECT_EQ(plain.version().minor, 4);
}

TEST(Document, StartxrefIsTheLastOneEvenAcrossAChunkBoundary) {
  const std::string base = simple_pdf();
  const std::uint64_t xref = base.find("xref\n");
  // A first, wrong "startxref" earlier in the file is not used.
  std::string bytes = base.substr(0, xref) + "% startxref 3\n" + base.substr(xref);
  const std::uint64_t moved_xref = xref + 14;
  bytes = bytes.substr(0, bytes.rfind("startxref"));
  const std::string tail = "startxref\n" + std::to_string(moved_xref) + "\n%%EOF\n";
  // Pad after %%EOF so that "startxref" straddles the last 16384-byte chunk's start.
  const std::size_t straddle = 4;
  const std::size_t padding = 16384 - (tail.size() - straddle) - 2;
  bytes += tail + "%" + std::string(padding, 'p') + "\n";
  ASSERT_EQ(bytes.rfind("startxref"), bytes.size() - 16384 - straddle);
  Document document = must_load(bytes);
  EXPECT_EQ(document.startxref(), moved_xref);
  EXPECT_EQ(shown(document, {1, 0}), "<</Type/Catalog\n/Pages 2 0 R>>");
}

TEST(Document, StartxrefMustBeFollowedByAnInteger) {
  {
    Capture capture;
    auto document = load("%PDF-1.4\n1 0 obj 1 endobj\n");
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error().find<platform::IoError>()->kind(),
              platform::IoErrorKind::InvalidData);
    EXPECT_EQ(capture.messages(Level::Error, kTarget),
              Strings{"mem.pdf: Failed to find startxref."});
  }
  for (const char* after : {"12.5", "-5", "/Name"}) {
    Capture capture;
    auto document = load(std::string("%PDF-1.4\nstartxref\n") + after + "\n%%EOF\n");
    ASSERT_FALSE(document.has_value()) << after;
    const Strings errors = capture.messages(Level::Error, kTarget);
    ASSERT_EQ(errors.size(), 1u) << after;
    EXPECT_EQ(errors[0].rfind("mem.pdf:"), 0u);
    EXPECT_NE(errors[0].find(": expect integer to follow startxref"), std::string::npos);
  }
}

// The error names the file and the offset of the section that could not be read: a damaged
// table, an object that is no cross-reference stream, or a bad offset down the /Prev chain.
TEST(Document, DamagedSectionErrorsNameTheFileAndOffset) {
  const std::string good = simple_pdf();
  const std::size_t table = good.find("xref\n");
  struct Case {
    std::string name;
    std::string bytes;
    std::string offset;
  };
  std::string garbled_table = good;
  garbled_table.replace(table, 4, "zzzz");
  const std::size_t object = good.find("1 0 obj");
  std::string not_a_stream = good;
  not_a_stream.replace(not_a_stream.rfind(std::to_string(table)), std::to_string(table).size(),
                       std::to_string(object));
  std::string bad_prev = good;
  bad_prev.replace(bad_prev.find("/Size 4"), 7, "/Prev 9");
  for (const Case& c :
       {Case{"table", garbled_table, std::to_string(table)},
        Case{"object", not_a_stream, std::to_string(object)}, Case{"prev", bad_prev, "9"}}) {
    auto document = load(c.bytes);
    ASSERT_FALSE(document.has_value()) << c.name;
    EXPECT_NE(document.error().text().find("cross-reference section at offset " + c.offset +
                                           " of mem.pdf"),
              std::string::npos)
        << c.name << ": " << document.error().text();
  }
}

TEST(Document, HybridFileListsItsStreamRightAfterItsTable) {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</Type/Pages/Kids[]/Count 0>>");
  const auto first = pdf.classic_xref("/Size 3/Root 1 0 R");
  pdf.startxref(first);
  // An object stream holding object 5, and a cross-reference stream that knows it.
  const std::string contents = "5 0 (five)";
  pdf.object(4, "<</Type/ObjStm/N 1/First 4/Length " + std::to_string(contents.size()) +
                    ">>\nstream\n" + contents + "\nendstream");
  const std::uint64_t objstm = pdf.offset_of(4);
  const std::string rows = std::string("\x01", 1) + std::string(1, static_cast<char>(objstm >> 8)) +
                           std::string(1, static_cast<char>(objstm & 0xFF)) +
                           std::string("\x00", 1) + std::string("\x02\x00\x04\x00", 4);
  const std::uint64_t xref_stream = pdf.size();
  pdf.raw("6 0 obj\n<</Type/XRef/W[1 2 1]/Index[4 2]/Size 7/Length 8>>\nstream\n" + rows +
          "\nendstream\nendobj\n");
  pdf.object(3, "(three)");
  const auto newest = pdf.classic_xref("/Size 7/Root 1 0 R/Prev " + std::to_string(first) +
                                           "/XRefStm " + std::to_string(xref_stream),
                                       false);
  Document document = must_load(pdf.startxref(newest).bytes());
  ASSERT_EQ(document.xref_sections().size(), 3u);
  EXPECT_TRUE(document.xref_sections()[0]->is_classic());
  EXPECT_FALSE(document.xref_sections()[1]->is_classic());
  EXPECT_TRUE(document.xref_sections()[2]->is_classic());
  EXPECT_EQ(shown(document, {5, 0}), "(five)");
  EXPECT_EQ(shown(document, {3, 0}), "(three)");
  EXPECT_EQ(shown(document, {1, 0}), "<</Type/Catalog\n/Pages 2 0 R>>");
  EXPECT_EQ(document.next_object_number(), 6u);
  EXPECT_NE(document.trailer().get("XRefStm"), nullptr);
}

TEST(Document, PrevChainThatLoopsBackEnds) {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog>>");
  const auto xref = pdf.size();
  pdf.classic_xref("/Size 2/Root 1 0 R/Prev " + std::to_string(xref));
  Capture capture;
  Document document = must_load(pdf.startxref(xref).bytes());
  EXPECT_EQ(document.xref_sections().size(), 1u);
  EXPECT_EQ(capture.messages(Level::Warn, kTarget).size(), 1u);
}

// A file whose object stream 4 holds the given objects; the cross-reference stream lists
// object 4 at its offset and objects 5.. as compressed in stream `holder`.
std::string object_stream_pdf(const std::string& contents, std::uint32_t compressed_count,
                              std::uint32_t holder = 4, std::uint16_t stream_generation = 0,
                              const std::string& length = {}) {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog>>");
  const std::string length_text = length.empty() ? std::to_string(contents.size()) : length;
  pdf.object(4, "<</Type/ObjStm/Length " + length_text + ">>\nstream\n" + contents + "\nendstream",
             stream_generation);
  auto be16 = [](std::uint64_t v) {
    return std::string(1, static_cast<char>(v >> 8)) + std::string(1, static_cast<char>(v & 0xFF));
  };
  std::string rows;
  rows += std::string(1, '\0') + be16(0) + std::string(1, '\xff');
  rows += "\x01" + be16(pdf.offset_of(1)) + std::string(1, '\0');
  rows += std::string("\x00", 1) + be16(0) + std::string(1, '\0');
  rows += std::string("\x00", 1) + be16(0) + std::string(1, '\0');
  rows += "\x01" + be16(pdf.offset_of(4)) + std::string(1, static_cast<char>(stream_generation));
  for (std::uint32_t i = 0; i < compressed_count; ++i)
    rows += "\x02" + be16(holder) + std::string(1, static_cast<char>(i));
  const std::uint64_t xref = pdf.size();
  pdf.raw(fmt::format("20 0 obj\n<</Type/XRef/W[1 2 1]/Size {}/Root 1 0 R/Length {}>>\nstream\n",
                      5 + compressed_count, rows.size()) +
          rows + "\nendstream\nendobj\n");
  return pdf.startxref(xref).bytes();
}

TEST(Document, ObjectStreams) {
  Document document = must_load(object_stream_pdf("5 0 6 4 (five) [6]", 2));
  EXPECT_EQ(shown(document, {6, 0}), "[6]");
  // The whole stream was decoded and cached at once.
  EXPECT_NE(document.cache().find({5, 0}), nullptr);
  EXPECT_EQ(shown(document, {5, 0}), "(five)");

  // Seven objects: two pairs, and the objects after the four header numbers.
  Capture capture;
  Document seven = must_load(object_stream_pdf("5 0 6 0 (a) (b) (c)", 2));
  EXPECT_EQ(shown(seven, {5, 0}), "(a)");
  EXPECT_EQ(shown(seven, {6, 0}), "(b)");
  const Strings warnings = capture.messages(Level::Warn, kTarget);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("header size doesn't match object count in <</Type/ObjStm", 0), 0u);
}

// Cut short, an object stream would pair its numbers with the wrong objects: one that decodes
// to more than the limit is refused whole, by name.
TEST(Document, AnObjectStreamBeyondTheLimitIsRefusedByName) {
  const std::string contents = "5 0 6 4 (five) [6]";
  const struct {
    std::uint64_t limit;
    std::string shown;
  } cases[] = {
      {contents.size(), "(five)"},
      {contents.size() - 1, "error: the object stream 4 0 R is larger than 17 bytes"},
      {kMaxObjectStreamBytes, "(five)"},
  };
  for (const auto& c : cases) {
    Document document = must_load(object_stream_pdf(contents, 2));
    document.set_object_stream_limit(c.limit);
    EXPECT_EQ(shown(document, {5, 0}), c.shown) << c.limit;
  }
}

// Cut short, a cross-reference stream would send objects to the wrong places, or to none: one
// that decodes to more than 64 MiB is refused by name when the document loads.
TEST(Document, ACrossReferenceStreamBeyondTheLimitIsRefusedByName) {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</Type/Pages/Kids[]/Count 0>>");
  // Rows of six bytes (/W [1 4 1]): the catalog and the page tree in use, every other row free.
  const std::uint64_t row_count = (std::uint64_t{64} << 20) / 6 + 1;
  std::string rows(row_count * 6, '\0');
  for (std::uint64_t number : {1, 2}) {
    const std::uint64_t offset = pdf.offset_of(static_cast<std::uint32_t>(number));
    rows[number * 6] = '\x01';
    for (int byte = 0; byte < 4; ++byte)
      rows[number * 6 + 1 + byte] = static_cast<char>((offset >> (8 * (3 - byte))) & 0xff);
  }
  uLongf packed_size = compressBound(rows.size());
  std::string packed(packed_size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                      reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9),
            Z_OK);
  packed.resize(packed_size);
  const std::uint64_t xref = pdf.size();
  pdf.raw(fmt::format("3 0 obj\n<</Type/XRef/W[1 4 1]/Size {}/Root 1 0 R/Filter/FlateDecode"
                      "/Length {}>>\nstream\n",
                      row_count, packed.size()) +
          packed + "\nendstream\nendobj\n");
  auto loaded = Document::load(std::make_unique<MemoryReadWriteSeek>(pdf.startxref(xref).bytes()),
                               "wide.pdf");
  ASSERT_FALSE(loaded.has_value());
  // The root cause is what the user reads.
  EXPECT_EQ(loaded.error().causes().back(),
            "the cross-reference stream 3 0 R is larger than 64 MiB");
}

TEST(Document, ObjectStreamFailures) {
  {
    // The stream's own entry is compressed in itself.
    Capture capture;
    Document document = must_load(object_stream_pdf("5 0 (x)", 1, 5));
    EXPECT_EQ(shown(document, {5, 0}).rfind("error: ", 0), 0u);
    EXPECT_EQ(capture.messages(Level::Warn, kTarget),
              Strings{"compressed objects cannot be nested. 5 0 R 5 0 R"});
  }
  {
    // An object stream of another generation reads as null.
    Capture capture;
    Document document = must_load(object_stream_pdf("5 0 (x)", 1, 4, 1));
    EXPECT_EQ(shown(document, {5, 0}).rfind("error: ", 0), 0u);
    EXPECT_EQ(capture.messages(Level::Warn, kTarget),
              Strings{"expect object 4 0 R to be a stream"});
  }
  {
    // The stream's /Length lies inside the stream itself: that lookup fails instead of
    // recursing, and the data are read without a bound.
    Capture capture;
    Document document = must_load(object_stream_pdf("5 0 7", 1, 4, 0, "5 0 R"));
    EXPECT_EQ(shown(document, {5, 0}), "7");
    EXPECT_EQ(capture.messages(Level::Warn, kTarget),
              Strings{"compressed objects cannot be nested. 5 0 R 4 0 R"});
  }
}

TEST(Document, UpdatesAndNewObjects) {
  Document document = must_load(simple_pdf());
  auto page = document.get_object({3, 0});
  ASSERT_TRUE(page.has_value());
  document.update_object(3, 0, *page, {});
  EXPECT_FALSE(document.has_changes());

  // Without keep_first the last update wins; with it, the first.
  document.update_object(3, 0, Object::number(1), {});
  document.update_object(3, 0, Object::number(2), {});
  EXPECT_EQ(shown(document, {3, 0}), "2");
  Capture capture(Level::Debug);
  document.update_object(3, 0, Object::number(3), MutateOptions{.keep_first = true});
  EXPECT_EQ(shown(document, {3, 0}), "2");
  EXPECT_EQ(capture.messages(Level::Debug, kTarget),
            Strings{"Ignoring second attempt to update 3 0 R with 3.  Keeping the value first "
                    "updated: 2."});
  // keep_first stores over a clean entry.
  document.update_object(2, 0, Object::number(7), MutateOptions{.keep_first = true});
  EXPECT_EQ(shown(document, {2, 0}), "7");

  // A free or unknown object reads as null; an update stores it as changed.
  EXPECT_EQ(shown(document, {0, 65535}), "null");
  document.update_object(0, 65535, Object::number(5), {});
  EXPECT_TRUE(document.cache().is_changed(0));

  EXPECT_EQ(document.add_object(Object::number(8)), 4u);
  EXPECT_EQ(document.add_object(Object::number(9)), 5u);
  EXPECT_EQ(shown(document, {5, 0}), "9");
  EXPECT_TRUE(document.has_changes());
}

TEST(Document, AChangedObjectSurvivesARequestForAnotherGeneration) {
  Document document = must_load(simple_pdf());
  document.update_object(3, 1, Object::number(1), {});
  EXPECT_EQ(shown(document, {3, 0}), "<</Type/Page\n/MediaBox[0 0 612 792]\n/Parent 2 0 R>>");
  ASSERT_TRUE(document.cache().is_changed(3));
  EXPECT_EQ(shown(document, {3, 1}), "1");
}

TEST(Document, TrailerChanges) {
  Document document = must_load(simple_pdf());
  Dictionary same = document.trailer();
  document.set_trailer(same);
  EXPECT_FALSE(document.trailer_changed());
  same.insert(Name("Encrypt"), Object::null());
  document.set_trailer(same);
  EXPECT_TRUE(document.trailer_changed());
  EXPECT_TRUE(document.is_encrypted());
  same.remove("Encrypt");
  document.set_trailer(same);
  EXPECT_TRUE(document.trailer_changed());
  EXPECT_TRUE(document.has_changes());
}

TEST(Document, ChangedStreamsAreReadIntoMemory) {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog>>").object(2, "<</Length 5>>\nstream\nHello\nendstream");
  pdf.object(3, "<</Length 500>>\nstream\nShort\nendstream");
  const auto xref = pdf.classic_xref("/Size 4/Root 1 0 R");
  Document document = must_load(pdf.startxref(xref).bytes());
  auto stream = document.get_object({2, 0});
  ASSERT_TRUE(stream.has_value());
  document.update_object(2, 0, *stream, {});  // equal: nothing changes
  stream->as_stream()->dictionary.insert(Name("X"), Object::number(1));
  document.update_object(2, 0, *stream, {});
  ASSERT_TRUE(document.load_streams_into_memory().has_value());
  auto loaded = document.get_object({2, 0});
  ASSERT_NE(loaded->as_stream()->source.as_in_memory(), nullptr);
  EXPECT_EQ(loaded->as_stream()->source.as_in_memory()->bytes, "Hello");

  // A /Length past the end of the file fails; the stream stays in the file and changed.
  auto long_stream = document.get_object({3, 0});
  document.update_object(3, 0, Object::number(0), {});
  document.update_object(3, 0, *long_stream, {});
  auto failed = document.load_streams_into_memory();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().find<platform::IoError>()->kind(), platform::IoErrorKind::UnexpectedEof);
  EXPECT_TRUE(document.cache().is_changed(2));
  EXPECT_TRUE(document.get_object({3, 0})->as_stream()->source.is_file());
}

TEST(ReverseFind, FindsTheLastOccurrence) {
  struct Case {
    std::string file;
    std::string needle;
    std::optional<std::uint64_t> found;
    std::uint64_t begin = 0;
    std::optional<std::uint64_t> end = std::nullopt;
  };
  const std::string big = "abc" + std::string(40000, 'x') + "abc" + std::string(16381, 'y');
  const Case cases[] = {
      {"startxref at 0", "startxref", 0},
      {"aaaa", "aa", 2},
      {"ab", "abc", std::nullopt},
      {"", "a", std::nullopt},
      {big, "abc", 40003},
      {big, "xa", 40002},
      {big.substr(3), "abc", 40000},
      // Only occurrences wholly inside [begin, end) count, across chunk boundaries too.
      {big, "abc", 0, 0, 40005},
      {big, "abc", 40003, 0, 40006},
      {big, "abc", std::nullopt, 1, 40005},
      {big, "abc", 40003, 40003},
      {big, "abc", std::nullopt, 40004},
      {"aaaa", "aa", 1, 0, 3},
      {"aaaa", "aa", 2, 0, 1'000'000},
  };
  for (const Case& c : cases) {
    MemoryReadWriteSeek file(c.file);
    auto found = reverse_find(file, c.needle, c.begin, c.end);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, c.found) << c.needle << " in [" << c.begin << ", " << c.end.value_or(0)
                               << ")";
  }
}

}  // namespace
}  // namespace quirepdf::cos
