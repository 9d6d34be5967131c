#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "cos/pdf_error.hpp"
#include "page_fixtures.hpp"
#include "pdf/content_balance.hpp"
#include "pdf/content_streams.hpp"
#include "pdf/font_registry.hpp"
#include "pdf/page_tree.hpp"

namespace quirepdf::pdf {
namespace {

using cos::literals::operator""_n;
using quirepdf::testing::compact;
using quirepdf::testing::first_page;
using quirepdf::testing::load_memory;
using quirepdf::testing::pdf_with_pages;
using quirepdf::testing::shown;

std::string inflate(const std::string& compressed) {
  std::string out(4096, '\0');
  uLongf size = out.size();
  const int status =
      uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(compressed.data()), compressed.size());
  EXPECT_EQ(status, Z_OK);
  out.resize(size);
  return out;
}

std::set<std::uint32_t> changed_numbers(const cos::Document& document) {
  std::set<std::uint32_t> numbers;
  for (const std::uint32_t number : document.cache().changed_numbers_from(0))
    numbers.insert(number);
  return numbers;
}

// The operators q and Q as a viewer reads them: not inside strings, names, comments, hex
// strings, dictionaries or an inline image's data.
TEST(ContentNesting, OnlyOperatorsCount) {
  const struct {
    std::string content;
    std::int64_t lowest;
    std::int64_t net;
  } cases[] = {
      {"q 1 0 0 1 0 0 cm Q", 0, 0},
      {"q Q Q", -1, -1},
      {"Q Q q", -2, -1},
      {"q q\nq", 0, 3},
      {"BT (Q) Tj (a (nested Q) \\) Q) Tj ET", 0, 0},
      {"/Q gs % Q Q\nq", 0, 1},
      {"<51> Tj << /Q 1 /R <5151> >> BDC", 0, 0},
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x51 Q\n EI Q", -1, -1},
      {"BI /W 1 /H 1 ID Q EIQ\nEI\nq", 0, 1},
      {"QQ qq q\tQ", 0, 0},
      {"", 0, 0},
      // Strings, comments and hex strings longer than the blocks they are searched in.
      {"(a string of more than sixteen bytes: Q) Q q (then \\) one ( nested q ) and \\( q) q", -1,
       1},
      {"% a comment of more than sixteen bytes q q q\rQ", -1, -1},
      {"<5151515151515151515151515151515151> Q", -1, -1},
      {"qq IDx q Qx", 0, 1},
      // One white-space byte after "ID" is the operator's; the data start with the next.
      {"BI ID\n\nQ EI Q", -1, -1},
      // Across the pieces the content is read in.
      {std::string(4090, ' ') + "(Q Q Q Q Q Q Q) Q % q q q q\nq", -1, 0},
  };
  for (const auto& c : cases) {
    cos::SliceReader reader(c.content);
    auto summary = content_nesting(reader);
    ASSERT_TRUE(summary) << c.content;
    EXPECT_EQ(summary->lowest, c.lowest) << c.content;
    EXPECT_EQ(summary->net, c.net) << c.content;
  }
}

// Strings, comments and hex strings are passed over many bytes at a time: whatever their
// length and wherever they end, the operators before and after them count and none inside.
TEST(ContentNesting, RunsOfEveryLengthEnd) {
  for (std::size_t length = 0; length < 100; ++length) {
    const std::string run(length, 'Q');
    for (const std::string& content :
         {"Q (" + run + ") q q", "Q %" + run + "\nq q", "Q <" + std::string(length, '5') + "> q q",
          std::string(length, ' ') + "Q (" + run + "\\) q)/" + run + " q q"}) {
      cos::SliceReader reader(content);
      auto summary = content_nesting(reader);
      ASSERT_TRUE(summary) << content;
      EXPECT_EQ(summary->lowest, -1) << content;
      EXPECT_EQ(summary->net, 1) << content;
    }
  }
}

// A page's content is read whole, stream after stream; a stream that cannot be decoded makes
// the balance an error, never "balanced".
TEST(ContentBalance, PagesAreReadWholeOrRefused) {
  const std::vector<std::pair<std::uint32_t, std::string>> streams = {
      {7, "<</Length 7>>stream\nQ q q q\nendstream"},
      {8, "<</Length 3/Filter/DCTDecode>>stream\nabc\nendstream"},
      {9, "<</Length 3/Filter/FlateDecode>>stream\nabc\nendstream"},
      {10, "<</Length 5>>stream\nQ Q q\nendstream"},
      // No data, whatever the filters: as pikepdf and qpdf write a blank page.
      {12, "<</Length 0/Filter/FlateDecode>>stream\nendstream"},
      {13, "<</Length 0/Filter[/ASCII85Decode/DCTDecode]>>stream\r\n\r\nendstream"},
  };
  const struct {
    std::string page;
    std::optional<ContentBalance> balance;  // none: refused
  } cases[] = {
      {"/Contents 7 0 R", ContentBalance{1, 3}},  {"/Contents[7 0 R 10 0 R]", ContentBalance{1, 2}},
      {"/Contents 11 0 R", ContentBalance{0, 0}},  // nothing there: nothing drawn
      {"/Contents 12 0 R", ContentBalance{0, 0}},
      {"/Contents[7 0 R 13 0 R 10 0 R]", ContentBalance{1, 2}},
      {"/Contents 8 0 R", std::nullopt},           // a filter not implemented
      {"/Contents[7 0 R 9 0 R]", std::nullopt},    // no zlib data
  };
  for (const auto& c : cases) {
    auto document = load_memory(pdf_with_pages("", {c.page}, streams));
    ContentBalanceCache cache;
    const auto balance = page_content_balance(document, first_page(document), cache);
    if (c.balance) {
      ASSERT_TRUE(balance) << c.page << ": " << balance.error().text();
      EXPECT_EQ(*balance, *c.balance) << c.page;
    } else {
      ASSERT_FALSE(balance) << c.page;
      EXPECT_NE(balance.error().text().find("cannot be read for its graphics states"),
                std::string::npos)
          << balance.error().text();
    }
  }
}

// The bytes of a new stream held in memory.
std::string data_of(cos::Document& document, std::uint32_t number) {
  auto object = document.get_object({number, 0});
  const cos::Stream* stream = object ? object->as_stream() : nullptr;
  if (stream == nullptr || stream->source.as_in_memory() == nullptr)
    return "not a stream in memory";
  return stream->source.as_in_memory()->bytes;
}

TEST(ContentStreams, CompressedFromTwentyOneBytes) {
  const std::string twenty(20, 'q');
  auto small = new_content_stream(twenty);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(compact(cos::Object(small->dictionary)), "<</Length 20>>");
  EXPECT_EQ(small->source.as_in_memory()->bytes, twenty);

  const std::string twenty_one = "q 1 0 0 1 10 10 cm Q\n";
  ASSERT_EQ(twenty_one.size(), 21u);
  auto large = new_content_stream(twenty_one);
  ASSERT_TRUE(large.has_value());
  const std::string& data = large->source.as_in_memory()->bytes;
  EXPECT_EQ(compact(cos::Object(large->dictionary)),
            fmt::format("<</Filter/FlateDecode/Length {}>>", data.size()));
  EXPECT_EQ(inflate(data), twenty_one);
}

TEST(ContentStreams, FrontTakesTheLowerNumber) {
  auto document = load_memory(pdf_with_pages("", {""}));
  const std::uint32_t n = document.next_object_number();
  cos::Array contents{cos::Object(cos::Id{9, 0})};
  ASSERT_TRUE(add_content_streams(document, "q\n", contents, "Q\n"));
  EXPECT_EQ(compact(cos::Object(contents)), fmt::format("[{} 0 R 9 0 R {} 0 R]", n, n + 1));
  EXPECT_EQ(data_of(document, n), "q\n");
  EXPECT_EQ(data_of(document, n + 1), "Q\n");

  cos::Array back_only;
  ASSERT_TRUE(add_content_streams(document, "", back_only, "Q\n"));
  EXPECT_EQ(compact(cos::Object(back_only)), fmt::format("[{} 0 R]", n + 2));
  cos::Array neither;
  ASSERT_TRUE(add_content_streams(document, "", neither, ""));
  EXPECT_TRUE(neither.empty());
  EXPECT_EQ(document.next_object_number(), n + 3);
}

TEST(ContentStreams, EveryShapeOfContents) {
  struct Case {
    std::string_view page;
    std::string_view back;
    std::string_view contents;  // n and m stand for the two new numbers
  };
  const Case cases[] = {
      {"", "Q\n", "[n m]"},
      {"", "", "[n]"},
      {"/Contents 9 0 R", "Q\n", "[n 9 0 R m]"},   // a stream
      {"/Contents[9 0 R]", "Q\n", "[n 9 0 R m]"},  // a direct array
      {"/Contents 7 0 R", "Q\n", "[n m]"},         // a dictionary: dropped
      {"/Contents 12 0 R", "Q\n", "[n m]"},        // nothing
      {"/Contents null", "Q\n", "[n m]"},
      {"/Contents(x)", "Q\n", "[n m]"},
  };
  for (const Case& c : cases) {
    auto document = load_memory(pdf_with_pages(
        "", {std::string(c.page)},
        {{7, "<</A 1>>"}, {8, "[9 0 R]"}, {9, "<</Length 3>>stream\nabc\nendstream"}}));
    PageStack stack = first_page(document);
    const std::uint32_t n = document.next_object_number();
    SharedContents shared;
    ASSERT_TRUE(wrap_page_contents(document, "q\n", stack, std::string(c.back), shared)) << c.page;
    std::string expected(c.contents);
    expected.replace(expected.find('n'), 1, fmt::format("{} 0 R", n));
    if (const auto m = expected.find('m'); m != std::string::npos)
      expected.replace(m, 1, fmt::format("{} 0 R", n + 1));
    EXPECT_EQ(compact(*stack.back().get("Contents")), expected) << c.page;
    // Only the new streams are new or changed: no existing object is touched.
    std::set<std::uint32_t> fresh{n};
    if (!c.back.empty()) fresh.insert(n + 1);
    EXPECT_EQ(changed_numbers(document), fresh) << c.page;
  }
}

// An array object of one page takes the new streams where it is; pages that share one each
// get a copy of their own with their additions, once.
TEST(ContentStreams, ArrayObjectsGrowWhereTheyAreUnlessShared) {
  auto document = load_memory(
      pdf_with_pages("", {"/Contents 7 0 R", "/Contents 8 0 R", "/Contents 8 0 R"},
                     {{7, "[9 0 R]"}, {8, "[9 0 R]"}, {9, "<</Length 3>>stream\nabc\nendstream"}}));
  auto shared = shared_contents(document);
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(*shared, (ContentsIds{cos::Id{8, 0}}));
  EXPECT_FALSE(document.has_changes());

  // Asked for the first time in the middle of the walk that changes the pages.
  SharedContents asked_on_demand;

  const std::uint32_t n = document.next_object_number();
  int page = 0;
  ASSERT_TRUE(walk_pages(document, {}, [&](cos::Document& d, PageStack& stack) {
    ++page;
    return wrap_page_contents(d, fmt::format("q {}\n", page), stack, fmt::format("Q {}\n", page),
                              asked_on_demand);
  }));
  EXPECT_EQ(shown(document, {3, 0}), "<</Type/Page\n/Contents 7 0 R\n/Parent 2 0 R>>");
  EXPECT_EQ(compact(*document.get_object({7, 0})), fmt::format("[{} 0 R 9 0 R {} 0 R]", n, n + 1));
  EXPECT_EQ(
      shown(document, {4, 0}),
      fmt::format("<</Type/Page\n/Contents[{} 0 R 9 0 R {} 0 R]\n/Parent 2 0 R>>", n + 2, n + 3));
  EXPECT_EQ(
      shown(document, {5, 0}),
      fmt::format("<</Type/Page\n/Contents[{} 0 R 9 0 R {} 0 R]\n/Parent 2 0 R>>", n + 4, n + 5));
  EXPECT_EQ(compact(*document.get_object({8, 0})), "[9 0 R]");
  // Only the array object and the new streams changed, not its page.
  EXPECT_FALSE(document.cache().is_changed(3));
  EXPECT_TRUE(document.cache().is_changed(7));
}

// Pages given the same front share one stream at once; after compaction the document is the
// same as when every page stored its own copy.
TEST(ContentStreams, SameFrontsShareOneStreamAsCompactionWouldMerge) {
  const auto wrapped = [](ReusedFronts* fronts) {
    auto document = load_memory(pdf_with_pages("", {"/Contents 6 0 R", "", "/Contents 6 0 R"},
                                               {{6, "<</Length 3>>stream\nabc\nendstream"}}));
    SharedContents shared;
    int page = 0;
    EXPECT_TRUE(walk_pages(document, {}, [&](cos::Document& d, PageStack& stack) {
      ++page;
      return wrap_page_contents(d, page == 2 ? "q 2\n" : "q\n", stack, fmt::format("Q {}\n", page),
                                shared, fronts);
    }));
    return document;
  };
  ReusedFronts fronts;
  auto reused = wrapped(&fronts);
  auto separate = wrapped(nullptr);
  const std::uint32_t n = reused.next_object_number() - 5;  // q, Q 1, q 2, Q 2, Q 3
  EXPECT_EQ(shown(reused, {3, 0}),
            fmt::format("<</Type/Page\n/Contents[{} 0 R 6 0 R {} 0 R]\n/Parent 2 0 R>>", n, n + 1));
  EXPECT_EQ(shown(reused, {5, 0}),
            fmt::format("<</Type/Page\n/Contents[{} 0 R 6 0 R {} 0 R]\n/Parent 2 0 R>>", n, n + 4));
  EXPECT_EQ(separate.next_object_number(), reused.next_object_number() + 1);

  reused.compact_new_objects();
  separate.compact_new_objects();
  ASSERT_EQ(reused.next_object_number(), separate.next_object_number());
  for (std::uint32_t number = 1; number < reused.next_object_number(); ++number)
    EXPECT_EQ(shown(reused, {number, 0}), shown(separate, {number, 0})) << number;
}

TEST(FontRegistry, RecordIsCreatedThenExtended) {
  auto document = load_memory(pdf_with_pages("", {""}));
  const std::uint32_t font = document.reserve_object_number();
  ASSERT_TRUE(mutate_font_registry(document, "Helvetica", {font, 0}));
  const std::uint32_t piece_info = font + 1;
  EXPECT_EQ(shown(document, {1, 0}),
            fmt::format("<</Type/Catalog\n/Pages 2 0 R\n/PieceInfo {} 0 R>>", piece_info));
  EXPECT_EQ(shown(document, {piece_info, 0}), fmt::format("<</Numerel {} 0 R>>", piece_info + 1));
  EXPECT_EQ(shown(document, {piece_info + 1, 0}), fmt::format("<</Fonts[{} 0 R]>>", font));
  EXPECT_EQ(shown(document, {font, 0}),
            display_rendered(cos::Object(font_resource_dictionary("Helvetica"))));

  const std::uint32_t second = document.reserve_object_number();
  ASSERT_TRUE(mutate_font_registry(document, "Times-Roman", {second, 0}));
  EXPECT_EQ(shown(document, {piece_info + 1, 0}),
            fmt::format("<</Fonts[{} 0 R {} 0 R]>>", font, second));
  EXPECT_EQ(compact(*document.get_object({second, 0})->as_dictionary()->get("BaseFont")),
            "/Times-Roman");
}

TEST(FontRegistry, UnusableRecordIsReplaced) {
  auto document = load_memory(pdf_with_pages("", {""}));
  document.update_object(
      1, 0,
      cos::Object(cos::Dictionary{
          {"Type"_n, cos::Object("Catalog"_n)},
          {"Pages"_n, cos::Object(cos::Id{2, 0})},
          {"PieceInfo"_n, cos::Object(cos::Dictionary{
                              {"Numerel"_n, cos::Object(cos::Dictionary{
                                                {"Fonts"_n, cos::Object::number(5)}})}})}}),
      {});
  ASSERT_TRUE(mutate_font_registry(document, "Courier", {40, 0}));
  EXPECT_EQ(compact(*document.get_object({1, 0})->as_dictionary()->get("PieceInfo")),
            "<</Numerel<</Fonts[40 0 R]>>>>");
}

TEST(FontRegistry, FontDictionaryEncodesItsBytesAsPdfDocEncoding) {
  EXPECT_EQ(compact(cos::Object(font_resource_dictionary("Times-Roman"))),
            "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding<</Type/Encoding"
            "/BaseEncoding/WinAnsiEncoding/Differences[24/breve/caron/circumflex/dotaccent"
            "/hungarumlaut/ogonek/ring/tilde 128/bullet/dagger/daggerdbl/ellipsis/emdash/endash"
            "/florin/fraction/guilsinglleft/guilsinglright/minus/perthousand/quotedblbase"
            "/quotedblleft/quotedblright/quoteleft/quoteright/quotesinglbase/trademark/fi/fl"
            "/Lslash/OE/Scaron/Ydieresis/Zcaron/dotlessi/lslash/oe/scaron/zcaron 160/Euro]>>>>");
}

}  // namespace
}  // namespace quirepdf::pdf
