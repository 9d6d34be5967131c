/*
 * Tests lookup<T>, which walks an ObjectPath of keys from a starting dictionary. It asks an
 * ObjectResolver for each referenced object on the way, here a FakeStore that records its fetches,
 * and converts the final value to the requested type. A missing key yields null and a Debug line,
 * while a value of the wrong kind yields a TypeMismatch error and a Warn line. When Object itself
 * is wanted, the final reference is left unresolved. Resolver errors pass through as they are, and
 * reference chains that loop or run beyond 64 links end in an error.
 */
#include "cos/path_lookup.hpp"

#include <gtest/gtest.h>

#include "cos/pdf_error.hpp"
#include "object_store_fake.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::FakeStore;
using quirepdf::testing::parse_dictionary;
using Strings = std::vector<std::string>;

// Log target of the path lookup, used to filter captured messages to that code's own lines.
constexpr const char* kTarget = "quirepdf::cos::path";

// The TypeMismatch at the root of a failed lookup, as "expected/found".
template <class T>
std::string mismatch(const platform::Result<T>& result) {
  // The result is turned into one comparable string: "succeeded", the text of a non-PdfError
  // error, a PdfError's own text, or "expected/found" for a TypeMismatch.
  if (result) return "succeeded";
  const PdfError* error = result.error().template find<PdfError>();
  if (error == nullptr) return "other error: " + result.error().text();
  const auto* type = error->get_if<PdfError::TypeMismatch>();
  return type == nullptr ? error->text()
                         : std::string(type->expected) + "/" + std::string(type->found);
}

// gtest builds a new fixture for each test, so objects added or replaced in one test do not carry
// over.
class PathLookup : public ::testing::Test {
 protected:
  // A trailer whose /Root and /Pages are references; the page tree has no /Count.
  FakeStore store;
  Dictionary trailer = parse_dictionary("<</Root 1 0 R /Size 4>>");
  void SetUp() override {
    store.add(1, "<</Type/Catalog /Pages 2 0 R>>").add(2, "<</Type/Pages /Kids[3 0 R]>>");
  }
};

TEST_F(PathLookup, FollowsReferencesToThePageCount) {
  // Adding index 2 again replaces the page tree that SetUp stored there, giving it a Count.
  store.add(2, "<</Type/Pages /Count 7>>");
  Capture capture;
  auto count = lookup<std::uint32_t>(store, trailer, ObjectPath{"Root", "Pages", "Count"});
  ASSERT_TRUE(count) << count.error().text();
  EXPECT_EQ(*count, 7U);
  EXPECT_EQ(capture.messages(Level::Trace, kTarget), Strings{"looking up /Root/Pages/Count"});
  // Each reference on the path is fetched once, in path order; the Count value itself is a direct
  // number.
  EXPECT_EQ(store.fetched(), (std::vector<Id>{{1, 0}, {2, 0}}));
}

TEST_F(PathLookup, MissingKeyIsNullWithoutWarning) {
  Capture capture;
  auto count = lookup<std::uint32_t>(store, trailer, ObjectPath{"Root", "Pages", "Count"});
  // A missing key becomes null, so the failure is a u32/null mismatch. It logs only at Debug, with
  // the container that lacked the key.
  EXPECT_EQ(mismatch(count), "u32/null");
  EXPECT_EQ(count.error().text(), "Type mismatch. Expected u32, found null.");
  EXPECT_TRUE(capture.messages(Level::Warn, kTarget).empty());
  EXPECT_EQ(capture.messages(Level::Debug, kTarget),
            Strings{"failed to find /Count in <</Type/Pages\n/Kids[3 0 R]>>"});

  // The value itself converts from null.
  auto value = lookup<Object>(store, trailer, ObjectPath{"Root", "Pages", "Count"});
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->is_null());
}

TEST_F(PathLookup, WrongKindWarnsAndFails) {
  struct Case {
    std::string start;
    std::string mismatch;
    Strings warnings;
  };
  // One entry of each kind, so each wanted type below meets a kind it cannot take.
  const Dictionary start =
      parse_dictionary("<</S (text) /N 12.5 /D <</A 1>> /A [1 2] /R 1 0 R /T true /St 5 0 R>>");
  store.add(5, Object(Stream{parse_dictionary("<</Length 0>>"), StreamSource::in_memory("")}));
  Capture capture;
  EXPECT_EQ(mismatch(lookup<std::uint64_t>(store, start, ObjectPath{"S"})), "u64/string");
  EXPECT_EQ(mismatch(lookup<std::uint32_t>(store, start, ObjectPath{"T"})), "u32/bool");
  EXPECT_EQ(mismatch(lookup<double>(store, start, ObjectPath{"A"})), "f64/array");
  EXPECT_EQ(mismatch(lookup<std::string>(store, start, ObjectPath{"N"})), "std::string/number");
  EXPECT_EQ(mismatch(lookup<Array>(store, start, ObjectPath{"D"})),
            "quirepdf::cos::array::Array/dictionary");
  // A stream is not a dictionary, even when it is reached through a reference.
  EXPECT_EQ(mismatch(lookup<Dictionary>(store, start, ObjectPath{"St"})),
            "quirepdf::cos::dictionary::Dictionary/stream");
  // Every mismatch logs one Warn line. The type names are u32, u64, f64, std::string, or the fully
  // qualified class names.
  EXPECT_EQ(capture.messages(Level::Warn, kTarget),
            (Strings{"expected u64, found string", "expected u32, found bool",
                     "expected f64, found array", "expected std::string, found number",
                     "expected quirepdf::cos::array::Array, found dictionary",
                     "expected quirepdf::cos::dictionary::Dictionary, found stream"}));
}

TEST_F(PathLookup, ConvertsEachWantedType) {
  const Dictionary start = parse_dictionary(
      "<</Big 4294967296.7 /Neg -3 /Frac 7.9 /Huge 1e30 /S (caf\xE9) /H <41> /A [1 /X] /N 2.5>>");
  // Numbers convert by truncation and clamping: 4294967296.7 becomes u32 4294967295 but u64
  // 4294967296, -3 becomes 0, 7.9 becomes 7, and 1e30 becomes UINT64_MAX.
  EXPECT_EQ(lookup<std::uint32_t>(store, start, ObjectPath{"Big"}).value(), 4294967295U);
  EXPECT_EQ(lookup<std::uint32_t>(store, start, ObjectPath{"Neg"}).value(), 0U);
  EXPECT_EQ(lookup<std::uint32_t>(store, start, ObjectPath{"Frac"}).value(), 7U);
  EXPECT_EQ(lookup<std::uint64_t>(store, start, ObjectPath{"Big"}).value(), 4294967296U);
  EXPECT_EQ(lookup<std::uint64_t>(store, start, ObjectPath{"Neg"}).value(), 0U);
  EXPECT_EQ(lookup<std::uint64_t>(store, start, ObjectPath{"Huge"}).value(), UINT64_MAX);
  EXPECT_EQ(lookup<double>(store, start, ObjectPath{"N"}).value(), 2.5);
  // The 0xE9 byte is not valid UTF-8, so the string conversion replaces it with the three-byte
  // replacement character.
  EXPECT_EQ(lookup<std::string>(store, start, ObjectPath{"S"}).value(), "caf\xEF\xBF\xBD");
  EXPECT_EQ(lookup<std::string>(store, start, ObjectPath{"H"}).value(), "A");
  EXPECT_EQ(display_rendered(lookup<Array>(store, start, ObjectPath{"A"}).value()), "[1\n/X]");
}

TEST_F(PathLookup, LastReferenceStaysUnresolvedOnlyForTheValueItself) {
  store.add(3, "4 0 R");
  const Dictionary start = parse_dictionary("<</P 2 0 R /Q 3 0 R>>");
  // For Object the last reference is returned as is, and nothing is fetched.
  EXPECT_EQ(lookup<Object>(store, start, ObjectPath{"P"}).value(), Object(Id{2, 0}));
  EXPECT_TRUE(store.fetched().empty());
  EXPECT_EQ(display_rendered(lookup<Dictionary>(store, start, ObjectPath{"P"}).value()),
            "<</Type/Pages\n/Kids[3 0 R]>>");
  // The last reference is resolved once: a target that is a reference again is not followed.
  Capture capture;
  // Q points at object 3, whose content is the reference 4 0 R. One resolution step yields that
  // reference, which is not a dictionary.
  EXPECT_EQ(mismatch(lookup<Dictionary>(store, start, ObjectPath{"Q"})),
            "quirepdf::cos::dictionary::Dictionary/indirect reference");
  EXPECT_EQ(lookup<Object>(store, start, ObjectPath{"Q"}).value(), Object(Id{3, 0}));
  // Reached through a loaded object, the last value is still resolved once.
  store.add(6, "<</Q 3 0 R>>");
  const Dictionary outer = parse_dictionary("<</O 6 0 R>>");
  EXPECT_EQ(lookup<Object>(store, outer, ObjectPath{"O", "Q"}).value(), Object(Id{3, 0}));
  EXPECT_EQ(mismatch(lookup<std::uint32_t>(store, outer, ObjectPath{"O", "Q"})),
            "u32/indirect reference");
}

// Only dictionaries, and streams through their dictionary, are entered. The key "0" in an array,
// any key in a number, and a key in an array reached by reference all give null, with Debug lines
// and no warnings.
TEST_F(PathLookup, NonContainersOnTheWayGiveNull) {
  const Dictionary start = parse_dictionary("<</Annots [1 0 R] /N 5 /R 7 0 R>>");
  store.add(7, "[/Array]");
  Capture capture(Level::Debug);
  EXPECT_TRUE(lookup<Object>(store, start, ObjectPath{"Annots", "0"}).value().is_null());
  EXPECT_EQ(mismatch(lookup<std::uint32_t>(store, start, ObjectPath{"N", "A", "B"})), "u32/null");
  EXPECT_EQ(mismatch(lookup<std::uint32_t>(store, start, ObjectPath{"R", "A"})), "u32/null");
  EXPECT_EQ(capture.messages(Level::Debug, kTarget),
            (Strings{"failed to find /0 in [1 0 R]", "failed to find /A in 5",
                     "failed to find /A in [/Array]"}));
  EXPECT_TRUE(capture.messages(Level::Warn).empty());
}

TEST_F(PathLookup, EntersStreamsThroughTheirDictionary) {
  // The same stream is reached directly and through reference 8, and both paths go into its
  // dictionary.
  Stream stream{parse_dictionary("<</Length 3 /Inner <</V 9>>>>"), StreamSource::file(100)};
  Dictionary start;
  start.insert(Name("Direct"), Object(stream));
  start.insert(Name("Loaded"), Object(Id{8, 0}));
  store.add(8, Object(stream));
  EXPECT_EQ(lookup<std::uint32_t>(store, start, ObjectPath{"Direct", "Inner", "V"}).value(), 9U);
  EXPECT_EQ(lookup<std::uint64_t>(store, start, ObjectPath{"Loaded", "Length"}).value(), 3U);
  EXPECT_EQ(lookup<std::uint32_t>(store, start, ObjectPath{"Loaded", "Inner", "V"}).value(), 9U);
}

TEST_F(PathLookup, ResolverErrorsPassThroughUnchanged) {
  // Fetching object 2 now fails, so the lookup's error holds the IoError, with "no access" as its
  // only cause.
  store.fail_on(2, platform::IoError(platform::IoErrorKind::PermissionDenied, "no access"));
  auto count = lookup<std::uint32_t>(store, trailer, ObjectPath{"Root", "Pages", "Count"});
  ASSERT_FALSE(count);
  ASSERT_TRUE(count.error().holds<platform::IoError>());
  EXPECT_EQ(count.error().causes(), Strings{"no access"});
  EXPECT_FALSE(lookup<Dictionary>(store, trailer, ObjectPath{"Root", "Pages"}));
  // The value itself keeps its last reference and so never meets the failing fetch.
  EXPECT_EQ(lookup<Object>(store, trailer, ObjectPath{"Root", "Pages"}).value(), Object(Id{2, 0}));
}

// A resolver whose every object is a reference to a new object.
class EndlessChain final : public ObjectResolver {
 public:
  // Each object is a reference to the next index with generation 0, so no object repeats and only
  // the length limit can stop the walk.
  platform::Result<Object> get_object(Id id) override { return Object(Id{id.index + 1, 0}); }
};

TEST_F(PathLookup, ReferenceChainsEndInAnError) {
  const Dictionary start = parse_dictionary("<</Self 10 0 R /Pair 11 0 R /Deep 20 0 R>>");
  // 10 refers to itself, 11 and 12 refer to each other, and 20 leads through 21 to a dictionary.
  store.add(10, "10 0 R").add(11, "12 0 R").add(12, "11 0 R").add(20, "21 0 R").add(21, "<</K 1>>");
  auto self = lookup<Object>(store, start, ObjectPath{"Self", "K"});
  ASSERT_FALSE(self);
  EXPECT_EQ(self.error().text(), "reference chain loops back to 10 0 R");
  auto pair = lookup<std::uint32_t>(store, start, ObjectPath{"Pair", "K"});
  ASSERT_FALSE(pair);
  EXPECT_EQ(pair.error().text(), "reference chain loops back to 11 0 R");
  // A chain that ends in a dictionary is followed link by link.
  EXPECT_EQ(lookup<std::uint32_t>(store, start, ObjectPath{"Deep", "K"}).value(), 1U);
  // The same object met again after a key is no loop.
  store.add(30, "<</Up 30 0 R /K 2>>");
  const Dictionary again = parse_dictionary("<</Start 30 0 R>>");
  // Object 30 is met again after the key Up, and that is not counted as a loop, since it is not a
  // chain of references.
  EXPECT_EQ(lookup<std::uint32_t>(store, again, ObjectPath{"Start", "Up", "Up", "K"}).value(), 2U);

  EndlessChain endless;
  auto runaway = lookup<Object>(endless, start, ObjectPath{"Self", "K"});
  ASSERT_FALSE(runaway);
  // Starting from reference 10, the walk stops after 64 links, at 74 0 R.
  EXPECT_EQ(runaway.error().text(), "reference chain longer than 64 links at 74 0 R");
}

TEST(ObjectPathDisplay, ShowsKeysAsBytes) {
  EXPECT_EQ((ObjectPath{"Root", "PieceInfo", "Numerel"}).display(), "/Root/PieceInfo/Numerel");
  EXPECT_EQ(ObjectPath(std::vector<std::string>{}).display(), "");
  // Keys are joined with "/" and printed without escaping, so the space and "#" appear as they
  // are, and 0xE9 is shown converted to UTF-8. An empty path shows as nothing.
  EXPECT_EQ((ObjectPath{"caf\xE9", "a b#"}).display(), "/caf\xC3\xA9/a b#");
}

TEST(PathLookupKeys, LongKeysMatchLikeShortOnes) {
  // A 40-byte key must be found in the dictionary just as a short key is.
  const std::string key(40, 'k');
  NullResolver none;
  Dictionary start;
  start.insert(Name(key), Object::number(3));
  EXPECT_EQ(lookup<std::uint32_t>(none, start, ObjectPath{key}).value(), 3U);
}

TEST(PathLookupDeathTest, EmptyPathStopsTheProgram) {
  NullResolver none;
  const Dictionary start;
  // An empty path is not an error value: the lookup stops the program with this message.
  EXPECT_DEATH((void)lookup<Object>(none, start, ObjectPath(std::vector<std::string>{})),
               "lookup needs a path of at least one key");
}

}  // namespace
}  // namespace quirepdf::cos
