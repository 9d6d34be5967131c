/*
 * Tests the page tree walk and the page attribute helpers on small documents built from numbered
 * object bodies, with object 1 as the catalog. walk_pages goes depth first from /Pages through
 * /Kids and hands the visit a stack of node dictionaries from the root node down to the page. What
 * the visit changes in those dictionaries is written back to the document once the node's subtree
 * succeeds. Malformed nodes, loops, repeated nodes and over-deep trees end the walk with an
 * invalid-data error and one error log. lookup_page_key searches ancestors only for inheritable
 * keys, and mutate_page_attribute copies an inherited value down to the page before changing it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object_store_fake.hpp"
#include "page_fixtures.hpp"
#include "pdf/page_attributes.hpp"
#include "pdf/page_tree.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"

namespace quirepdf::pdf {
namespace {

using cos::literals::operator""_n;
using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::compact;
using quirepdf::testing::first_page;
using quirepdf::testing::load_memory;
using quirepdf::testing::parse_single;
using quirepdf::testing::PdfBuilder;
using quirepdf::testing::shown;
using Strings = std::vector<std::string>;

// Log target of the page tree code, used to filter captured messages.
constexpr const char* kTarget = "quirepdf::pdf";

// A document of the given objects, 1 being the catalog.
cos::Document document_of(const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
  PdfBuilder pdf;
  // /Size must exceed the highest object number, so it tracks the largest number plus one. With
  // objects 1 to 7 the trailer says /Size 8.
  std::uint32_t size = 1;
  for (const auto& [number, body] : objects) {
    pdf.object(number, body);
    size = std::max(size, number + 1);
  }
  // The trailer always names object 1 as /Root, whatever order the objects were given in.
  const auto xref = pdf.classic_xref(fmt::format("/Size {}/Root 1 0 R", size));
  return load_memory(pdf.startxref(xref).bytes());
}

// A visit that records each page's /N and the depth of its stack, and marks the page.
struct Recorder {
  // The /N of each visited page in visiting order, or ? when the page has none.
  std::vector<std::string> pages;
  // The stack size at each visit counts the root node, every ancestor and the page, so it is 3 for
  // a page one level below a kid of the root.
  std::vector<std::size_t> depths;
  // The closure captures this, so the Recorder must outlive every walk that uses its visit.
  PageVisit visit() {
    return [this](cos::Document&, PageStack& stack) -> platform::Result<void> {
      const cos::Object* n = stack.back().get("N");
      pages.push_back(n != nullptr ? compact(*n) : "?");
      depths.push_back(stack.size());
      // Marking the page gives the walk something to write back, and later checks find it as
      // /Seen.
      stack.back().insert("Seen"_n, cos::Object::boolean(true));
      return {};
    };
  }
};

// A walk leaves nothing of a node behind in the cache but its change; a walk within a walk (as
// when the first page asks which pages share their contents) changes nothing of the outer one.
TEST(PageTree, WalksSettleTheirNodesAndNestedWalksChangeNothing) {
  auto document = document_of({{1, "<</Type/Catalog/Pages 2 0 R>>"},
                               {2, "<</Type/Pages/Kids[3 0 R 5 0 R]>>"},
                               {3, "<</Type/Pages/Kids[4 0 R]>>"},
                               {4, "<</Type/Page/N 4>>"},
                               {5, "<</Type/Page/N 5>>"}});
  // Counts the outer visits; each one runs a whole second walk over the same document.
  int inner_walks = 0;
  ASSERT_TRUE(walk_pages(document, {}, [&](cos::Document& d, PageStack&) {
    ++inner_walks;
    return walk_pages(d, {},
                      [](cos::Document&, PageStack&) -> platform::Result<void> { return {}; });
  }));
  // There are two pages, so there are two outer visits.
  EXPECT_EQ(inner_walks, 2);
  // Neither walk's visit alters a node, so nothing is recorded as changed.
  EXPECT_FALSE(document.has_changes());

  Recorder recorder;
  ASSERT_TRUE(walk_pages(document, {}, recorder.visit()));
  // After the marking walk the inner nodes are no longer reported clean, and the page's change
  // entry holds a frozen value.
  for (std::uint32_t node : {2u, 3u}) EXPECT_FALSE(document.cache().is_clean(node));
  ASSERT_TRUE(document.cache().is_changed(4));
  EXPECT_NE(document.cache().changed_entry(4)->frozen, nullptr);
  EXPECT_EQ(shown(document, {4, 0}), "<</Type/Page\n/N 4\n/Seen true>>");
}

bool is_invalid_data(const platform::ErrorChain& error) {
  const auto* io = error.find<platform::IoError>();
  return io != nullptr && io->kind() == platform::IoErrorKind::InvalidData;
}

TEST(PageTree, VisitsPagesInOrderAndWritesThemBack) {
  // Node 3's /Kids is a reference to array 7, which the walk follows like a direct array.
  auto document = document_of({{1, "<</Type/Catalog/Pages 2 0 R>>"},
                               {2, "<</Type/Pages/Kids[3 0 R 6 0 R]>>"},
                               {3, "<</Type/Pages/Kids 7 0 R>>"},
                               {4, "<</Type/Page/N 4>>"},
                               {5, "<</Type/Page/N 5>>"},
                               {6, "<</Type/Page/N 6>>"},
                               {7, "[4 0 R 5 0 R]"}});
  Recorder recorder;
  Capture capture;
  ASSERT_TRUE(walk_pages(document, {}, recorder.visit()));
  // The walk is depth first, so pages 4 and 5 under node 3 come before 6, a direct kid of the
  // root; this gives depths 3, 3 and 2.
  EXPECT_EQ(recorder.pages, (Strings{"4", "5", "6"}));
  EXPECT_EQ(recorder.depths, (std::vector<std::size_t>{3, 3, 2}));
  EXPECT_EQ(shown(document, {5, 0}), "<</Type/Page\n/N 5\n/Seen true>>");
  for (std::uint32_t page : {4u, 5u, 6u}) EXPECT_TRUE(document.cache().is_changed(page));
  // Inner nodes are written back too, unchanged here and so not counted as changes.
  EXPECT_FALSE(document.cache().is_changed(2));
  const Strings traces = capture.messages(Level::Trace, kTarget);
  // The tree has five nodes and there are five traces, the first one naming the root node.
  ASSERT_EQ(traces.size(), 5u);
  EXPECT_EQ(traces[0], "mutating page node <</Type/Pages\n/Kids[3 0 R 6 0 R]>>");
}

TEST(PageTree, NodesWithoutUsableKidsArePages) {
  struct Case {
    std::string_view root;
    Strings pages;
  };
  const Case cases[] = {
      {"<</Type/Pages/N(root)>>", {"(root)"}},             // no /Kids: visited as a page
      {"<</Type/Pages/Kids(x)/N(root)>>", {"(root)"}},     // not an array
      {"<</Type/Pages/Kids 9 0 R/N(root)>>", {"(root)"}},  // a reference to nothing
      {"<</Type/Pages/Kids[]/N(root)>>", {}},              // empty: nothing to visit
      {"<</Type/Page/Kids[3 0 R]>>", {"3"}},               // /Type is not read
  };
  // Object 3 becomes a page only when the root's /Kids names it. In the last case /Kids decides,
  // although the root says /Type/Page.
  for (const Case& c : cases) {
    auto document = document_of({{1, "<</Type/Catalog/Pages 2 0 R>>"},
                                 {2, std::string(c.root)},
                                 {3, "<</Type/Page/N 3>>"}});
    Recorder recorder;
    ASSERT_TRUE(walk_pages(document, {}, recorder.visit())) << c.root;
    EXPECT_EQ(recorder.pages, c.pages) << c.root;
  }
}

TEST(PageTree, MalformedNodesEndTheWalk) {
  struct Case {
    std::string_view catalog;
    std::string_view pages_root;
    std::string error_log;
    Strings visited;
  };
  // The catalog may lack /Pages or hold it as a direct dictionary, the root may have a direct kid,
  // or a kid may refer to the number 42. In the last two cases page 3 is visited before the
  // failure.
  const Case cases[] = {
      {"<</Type/Catalog>>",
       "<</Type/Pages>>",
       "Expected page tree node to be indirect reference, not None",
       {}},
      {"<</Type/Catalog/Pages<</Type/Pages>>>>",
       "<</Type/Pages>>",
       "Expected page tree node to be indirect reference, not Some(" +
           parse_single("<</Type/Pages>>").debug() + ")",
       {}},
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Kids[3 0 R<</N 9>>]>>",
       "Expected page tree node to be indirect reference, not Some(" +
           parse_single("<</N 9>>").debug() + ")",
       {"3"}},
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Kids[3 0 R 4 0 R]>>",
       "Expected page tree node to be a dictionary, not 42",
       {"3"}},
  };
  for (const Case& c : cases) {
    auto document = document_of({{1, std::string(c.catalog)},
                                 {2, std::string(c.pages_root)},
                                 {3, "<</Type/Page/N 3>>"},
                                 {4, "42"}});
    Recorder recorder;
    Capture capture;
    auto walked = walk_pages(document, {}, recorder.visit());
    ASSERT_FALSE(walked.has_value()) << c.pages_root;
    // Every malformed node gives the same error kind and exactly one error log, whose text carries
    // the offending value's debug form.
    EXPECT_TRUE(is_invalid_data(walked.error()));
    const Strings errors = capture.messages(Level::Error, kTarget);
    ASSERT_EQ(errors.size(), 1u) << c.pages_root;
    EXPECT_EQ(errors[0], c.error_log);
    EXPECT_EQ(recorder.pages, c.visited);
    // Pages finished before the failure stay written.
    EXPECT_EQ(document.cache().is_changed(3), !c.visited.empty());
  }
}

TEST(PageTree, CatalogMustBeADictionary) {
  auto document = document_of({{1, "<</Type/Catalog>>"}});
  cos::Object catalog = cos::Object::number(3);
  Recorder recorder;
  Capture capture;
  // The catalog passed here is a number: walk_pages_from_root refuses it with a warning rather
  // than an error log and visits nothing.
  auto walked = walk_pages_from_root(document, catalog, {}, recorder.visit());
  ASSERT_FALSE(walked.has_value());
  EXPECT_TRUE(is_invalid_data(walked.error()));
  EXPECT_EQ(capture.messages(Level::Warn, kTarget),
            Strings{"Expected /Root to be a dictionary, not 3"});
  EXPECT_TRUE(recorder.pages.empty());
}

// Each node may appear only once in the whole tree, not just once on a path. The diamond 2 to 3 to
// 5 and 2 to 4 to 5 is refused at the second arrival at 5.
TEST(PageTree, LoopsRepeatsAndDepthAreRefused) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    std::string_view error;
  };
  std::vector<Case> cases{
      {{{2, "<</Kids[2 0 R]>>"}}, "Page tree node 2 0 R is its own ancestor"},
      {{{2, "<</Kids[3 0 R]>>"}, {3, "<</Kids[4 0 R]>>"}, {4, "<</Kids[2 0 R]>>"}},
       "Page tree node 2 0 R is its own ancestor"},
      {{{2, "<</Kids[3 0 R 3 0 R]>>"}, {3, "<</N 3>>"}},
       "Page tree node 3 0 R appears more than once"},
      {{{2, "<</Kids[3 0 R 4 0 R]>>"},
        {3, "<</Kids[5 0 R]>>"},
        {4, "<</Kids[5 0 R]>>"},
        {5, "<<>>"}},
       "Page tree node 5 0 R appears more than once"},
  };
  // A chain deeper than any real tree.
  Case deep{{}, "Page tree is deeper than 256 levels"};
  // Objects 2 to 301 each point at the next one, and 302 ends the chain: 301 levels in all.
  for (std::uint32_t n = 2; n < 2 + 300; ++n)
    deep.objects.emplace_back(n, fmt::format("<</Kids[{} 0 R]>>", n + 1));
  deep.objects.emplace_back(302, "<<>>");
  cases.push_back(deep);
  // Sixty levels of two references each to the same node would visit 2^60 pages.
  Case doubling{{}, ""};
  // Worked: the walk goes down first kids from 2 to 61 and reaches 62. Back at 61, the second kid
  // reaches 62 again, so 62 and not 3 is named as repeated.
  for (std::uint32_t n = 2; n < 2 + 60; ++n)
    doubling.objects.emplace_back(n, fmt::format("<</Kids[{0} 0 R {0} 0 R]>>", n + 1));
  doubling.objects.emplace_back(62, "<<>>");
  doubling.error = "Page tree node 62 0 R appears more than once";
  cases.push_back(doubling);

  for (Case& c : cases) {
    // The catalog is added last; document_of sizes the table from the largest number, so the order
    // does not matter.
    c.objects.emplace_back(1, "<</Type/Catalog/Pages 2 0 R>>");
    auto document = document_of(c.objects);
    Recorder recorder;
    Capture capture;
    auto walked = walk_pages(document, {}, recorder.visit());
    ASSERT_FALSE(walked.has_value()) << c.error;
    EXPECT_TRUE(is_invalid_data(walked.error()));
    // The returned error and the one error log carry the same text.
    EXPECT_EQ(walked.error().text(), c.error);
    EXPECT_EQ(capture.messages(Level::Error, kTarget), Strings{std::string(c.error)});
  }
}

TEST(PageTree, FailedVisitKeepsItsAncestorsUnwritten) {
  // Node 3 holds pages 4 and 5, the visit fails on 5, and page 6 is never reached.
  auto document = document_of({{1, "<</Type/Catalog/Pages 2 0 R>>"},
                               {2, "<</Type/Pages/Kids[3 0 R 6 0 R]>>"},
                               {3, "<</Type/Pages/Kids[4 0 R 5 0 R]>>"},
                               {4, "<</Type/Page/N 4>>"},
                               {5, "<</Type/Page/N 5>>"},
                               {6, "<</Type/Page/N 6>>"}});
  Strings visited;
  auto walked =
      walk_pages(document, {}, [&](cos::Document&, PageStack& stack) -> platform::Result<void> {
        visited.push_back(compact(*stack.back().get("N")));
        // Mark every node on the way; only nodes whose subtree succeeds are written.
        for (cos::Dictionary& node : stack) node.insert("Touched"_n, cos::Object::boolean(true));
        // The second visit, page 5, fails.
        if (visited.size() == 2) return platform::fail(platform::MessageError{"visit failed"});
        return {};
      });
  ASSERT_FALSE(walked.has_value());
  EXPECT_EQ(walked.error().text(), "visit failed");
  EXPECT_EQ(visited, (Strings{"4", "5"}));
  // Page 4 finished before the failure and stays written. Its parent 3 and the root 2 are not
  // written, though the visit marked them too.
  EXPECT_TRUE(document.cache().is_changed(4));
  for (std::uint32_t node : {2u, 3u, 5u, 6u})
    EXPECT_FALSE(document.cache().is_changed(node)) << node;
}

TEST(PageTree, KeepFirstLeavesEarlierChanges) {
  auto document = load_memory(testing::pdf_with_pages("", {"/N 3"}));
  document.update_object(3, 0, cos::Object(cos::Dictionary{{"Early"_n, cos::Object::number(1)}}),
                         {});
  Recorder recorder;
  // With keep_first the earlier update survives and the walk's write is dropped. Without it, the
  // write starts from the updated value and adds /Seen.
  ASSERT_TRUE(walk_pages(document, {.keep_first = true}, recorder.visit()));
  EXPECT_EQ(shown(document, {3, 0}), "<</Early 1>>");
  ASSERT_TRUE(walk_pages(document, {}, recorder.visit()));
  EXPECT_EQ(shown(document, {3, 0}), "<</Early 1\n/Seen true>>");
}

TEST(PageAttributes, LookupSearchesAncestorsForInheritableKeys) {
  // The page's entries override the root's. The root's /Contents and /CropBox show what is not
  // inherited and what is not reached.
  auto document = load_memory(testing::pdf_with_pages(
      "/MediaBox[0 0 1 1]/Resources 9 0 R/Contents 8 0 R/CropBox[0 0 5 5]",
      {"/MediaBox[0 0 2 2]/CropBox null"}, {{8, "(content)"}, {9, "<<>>"}}));
  const PageStack stack = first_page(document);
  struct Case {
    std::string_view key;
    std::string_view value;
  };
  const Case cases[] = {
      {"MediaBox", "[0 0 2 2]"},  // the page's own
      {"Resources", "9 0 R"},     // inherited, and still a reference
      {"CropBox", "null"},        // a null in the page ends the search
      {"Contents", "null"},       // not inheritable: the root's is not looked at
      {"Rotate", "null"},
  };
  for (const Case& c : cases) {
    auto value = lookup_page_key(document, stack, c.key);
    ASSERT_TRUE(value.has_value()) << c.key;
    EXPECT_EQ(compact(*value), c.value) << c.key;
  }
  // Key names are matched exactly, so the lowercase spelling is not inheritable.
  EXPECT_TRUE(is_inheritable_page_key("Rotate"));
  EXPECT_FALSE(is_inheritable_page_key("rotate"));
  EXPECT_FALSE(is_inheritable_page_key("Contents"));

  Capture capture;
  // Each lookup traces the key it looks up, under the cos::path target.
  ASSERT_TRUE(lookup_page_key(document, stack, "Resources"));
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::cos::path"),
            Strings{"looking up /Resources"});
}

// Sets /Resources/Font/F1 to 77 0 R on the first page with the options.
struct FontEntry {
  // Declared before stack so that it is built first, because the stack's initializer reads it.
  cos::Document document;
  PageStack stack;
  explicit FontEntry(const std::string& root_entries, const std::string& page_entries = {},
                     std::vector<std::pair<std::uint32_t, std::string>> extra = {})
      : document(load_memory(testing::pdf_with_pages(root_entries, {page_entries}, extra))),
        stack(first_page(document)) {}
  // Writes the reference 77 0 R at /Resources/Font/F1 through the page and reports whether the
  // mutation succeeded.
  bool set(cos::MutateOptions options) {
    auto done =
        mutate_page_attribute(document, stack, {"Resources", "Font", "F1"}, options,
                              [](cos::Document&, cos::Object& font) -> platform::Result<void> {
                                font = cos::Object(cos::Id{77, 0});
                                return {};
                              });
    return done.has_value();
  }
  // Reads from the page, which is the last dictionary in the stack; front() is the root node.
  std::string page_entry(std::string_view key) const {
    const cos::Object* value = stack.back().get(key);
    return value != nullptr ? compact(*value) : "missing";
  }
};

TEST(PageAttributes, InheritedValuesAreCopiedDownBeforeAChange) {
  // A direct value is copied into the page; the root keeps its own.
  FontEntry direct("/Resources<</ProcSet[/PDF]>>");
  ASSERT_TRUE(direct.set({.create = true}));
  EXPECT_EQ(direct.page_entry("Resources"), "<</Font<</F1 77 0 R>>/ProcSet[/PDF]>>");
  EXPECT_EQ(compact(*direct.stack.front().get("Resources")), "<</ProcSet[/PDF]>>");

  // A reference is shared: the page gets the same reference and the object changes.
  FontEntry shared("/Resources 9 0 R", "", {{9, "<</ProcSet[/PDF]>>"}});
  ASSERT_TRUE(shared.set({.create = true}));
  EXPECT_EQ(shared.page_entry("Resources"), "9 0 R");
  EXPECT_EQ(shown(shared.document, {9, 0}), "<</Font<</F1 77 0 R>>\n/ProcSet[/PDF]>>");

  // make_indirect copies a direct value into a new object, which must still take the change
  // although keep_first is asked for.
  FontEntry indirect("/Resources<</ProcSet[/PDF]>>");
  // The new /Resources object takes next, and the /Font dictionary created inside it takes next +
  // 1. Both are made indirect.
  const std::uint32_t next = indirect.document.next_object_number();
  ASSERT_TRUE(indirect.set({.create = true, .keep_first = true, .make_indirect = true}));
  EXPECT_EQ(indirect.page_entry("Resources"), fmt::format("{} 0 R", next));
  EXPECT_EQ(shown(indirect.document, {next, 0}),
            fmt::format("<</Font {} 0 R\n/ProcSet[/PDF]>>", next + 1));
  EXPECT_EQ(shown(indirect.document, {next + 1, 0}), "<</F1 77 0 R>>");

  // The page's own entry, even a null one, is changed in place.
  FontEntry own("/Resources<</ProcSet[/PDF]>>", "/Resources null");
  ASSERT_TRUE(own.set({.create = true}));
  EXPECT_EQ(own.page_entry("Resources"), "<</Font<</F1 77 0 R>>>>");

  // Without create nothing is made where nothing was inherited.
  FontEntry nothing("");
  ASSERT_TRUE(nothing.set({}));
  EXPECT_EQ(nothing.page_entry("Resources"), "missing");
}

TEST(PageAttributes, NullAncestorsArePassedOver) {
  // The null /Resources in node 3 does not stop the search. The page takes a copy of node 2's
  // dictionary, and Y is added beside X.
  auto document = document_of({{1, "<</Type/Catalog/Pages 2 0 R>>"},
                               {2, "<</Type/Pages/Kids[3 0 R]/Resources<</X 1>>>>"},
                               {3, "<</Type/Pages/Kids[4 0 R]/Resources null>>"},
                               {4, "<</Type/Page>>"}});
  PageStack stack = first_page(document);
  // The stack holds root node 2, node 3 and page 4.
  ASSERT_EQ(stack.size(), 3u);
  ASSERT_TRUE(mutate_page_attribute(document, stack, {"Resources", "Y"}, {.create = true},
                                    [](cos::Document&, cos::Object& y) -> platform::Result<void> {
                                      y = cos::Object::number(2);
                                      return {};
                                    }));
  EXPECT_EQ(compact(*stack.back().get("Resources")), "<</X 1/Y 2>>");
}

}  // namespace
}  // namespace quirepdf::pdf
