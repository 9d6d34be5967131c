/*
 * Checks the value types of the object model. A Name is stored inline, on the heap or as static
 * bytes, and grows or copies without losing bytes. Object comparison puts kinds in a fixed order,
 * compares numbers by exact value whatever their form, and gives NaN a fixed place. Dictionaries,
 * streams and the conversion helpers report their results and errors with fixed texts. Most values
 * come from parse_one over PDF syntax, so each case reads as a file would write it.
 * Array::number_at resolves through a small table resolver, and Capture records the warnings it
 * logs.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "cos/convert.hpp"
#include "cos/escape_debug.hpp"
#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "platform/log.hpp"
#include "parse_helpers.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using testing::parse_one;

// Quiet NaN, used to check that comparison and conversion still behave predictably for a number
// with no value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Name, FormFollowsLengthAndOnlyBytesMatter) {
  // A name of exactly kInlineCapacity bytes is stored inline; one byte more moves it to VecBytes.
  const std::string longest(Name::kInlineCapacity, 'x');
  Name inline_name(longest);
  EXPECT_EQ(inline_name.form(), Name::Form::InlineBytes);
  EXPECT_EQ(Name(longest + "x").form(), Name::Form::VecBytes);

  inline_name.push('x');
  EXPECT_EQ(inline_name.form(), Name::Form::VecBytes);
  EXPECT_EQ(inline_name.as_bytes(), longest + "x");
  // Grown a byte at a time past every step of its heap room, and copied, it keeps its bytes.
  std::string expected = longest + "x";
  // Two hundred more pushes force the heap storage to grow many times; the copy, assignment and
  // move below must all end with the same bytes.
  for (int i = 0; i < 200; ++i) {
    inline_name.push(static_cast<char>('a' + i % 26));
    expected.push_back(static_cast<char>('a' + i % 26));
  }
  const Name copied = inline_name;
  // Assigning a heap-held name over an inline one checks assignment across forms.
  Name assigned("short");
  assigned = copied;
  Name moved = std::move(inline_name);
  for (const Name* name : std::initializer_list<const Name*>{&copied, &assigned, &moved})
    EXPECT_EQ(name->as_bytes(), expected);

  // The _n literal makes a StaticBytes name. It equals an inline name with the same bytes, and
  // pushing onto it converts it to VecBytes.
  Name from_static = "Type"_n;
  EXPECT_EQ(from_static.form(), Name::Form::StaticBytes);
  EXPECT_EQ(from_static, Name("Type"));
  EXPECT_EQ(from_static.cmp(Name("Type")), std::strong_ordering::equal);
  from_static.push('s');
  EXPECT_EQ(from_static.form(), Name::Form::VecBytes);
  EXPECT_EQ(from_static.as_bytes(), "Types");
}

TEST(Name, TypeAndSubtypeSortFirst) {
  // Type and Subtype come first; the rest follow plain byte order, so uppercase "A" and "AB"
  // precede lowercase "a".
  std::vector<Name> names{Name("Subtype"), Name("A"), Name("Type"), Name("a"), Name("AB")};
  std::ranges::sort(names);
  std::vector<std::string_view> sorted;
  for (const Name& name : names) sorted.push_back(name.as_bytes());
  EXPECT_EQ(sorted, (std::vector<std::string_view>{"Type", "Subtype", "A", "AB", "a"}));
  // Bytes compare unsigned: 0xE9 sorts after every ASCII letter.
  EXPECT_LT(Name("z"), Name("\xE9"));
}

TEST(Object, EqualityAndOrderAcrossKinds) {
  struct Case {
    const char* a;
    const char* b;
    std::weak_ordering order;
    bool equal;
  };
  // Each pair is parsed from syntax and carries the expected order of a against b and whether they
  // are equal.
  const Case cases[] = {
      {"/Z", "<00>", std::weak_ordering::less, false},   // every name before every string
      {"<41>", "(A)", std::weak_ordering::less, false},  // hex before literal, never equal
      {"(A)", "(A)", std::weak_ordering::equivalent, true},
      {"0", "-0", std::weak_ordering::equivalent, true},
      // Numbers by their exact values, whatever form they were read in.
      {"5", "5.0", std::weak_ordering::equivalent, true},
      {"2", "2.5", std::weak_ordering::less, false},
      {"-2", "-2.5", std::weak_ordering::greater, false},
      {"9007199254740993", "9007199254740992.0", std::weak_ordering::greater, false},
      {"9223372036854775807", "9223372036854775808.0", std::weak_ordering::less, false},
      {"9223372036854775808", "9223372036854775808.0", std::weak_ordering::equivalent, true},
      {"99999999999999999999", "1e20", std::weak_ordering::less, false},
      {"-99999999999999999999", "-9223372036854775808", std::weak_ordering::less, false},
      {"+0099999999999999999999", "99999999999999999999", std::weak_ordering::equivalent, true},
      {"-100000000000000000000", "-99999999999999999999", std::weak_ordering::less, false},
      {"[1 2]", "[1 2 0]", std::weak_ordering::less, false},
      {"[1 2]", "[1 1 9]", std::weak_ordering::greater, false},
      {"[5 0 R]", "[5 1 R]", std::weak_ordering::less, false},
      {"[5 0 R]", "[4 9 R]", std::weak_ordering::greater, false},
      {"true", "false", std::weak_ordering::less, false},
      {"null", "null", std::weak_ordering::equivalent, true},
      {"<</A 1>>", "<</A 1/B 2>>", std::weak_ordering::less, false},
      {"<</B 1>>", "<</A 9/C 1>>", std::weak_ordering::greater, false},
      {"<</A 1/B 2>>", "<</B 2/A 1>>", std::weak_ordering::equivalent, true},
  };
  // Integers are compared exactly against doubles. 9007199254740993 is one more than 2^53, which a
  // double cannot hold, yet it still sorts above 9007199254740992.0. Integers too large for 64
  // bits still order by value, and a plus sign or leading zeros do not change the value.
  for (const Case& c : cases) {
    const Object a = parse_one(c.a);
    const Object b = parse_one(c.b);
    EXPECT_EQ(a.cmp(b), c.order) << c.a << " vs " << c.b;
    // 0 <=> order turns less into greater and keeps equivalent, so each pair must also order the
    // same way when swapped.
    EXPECT_EQ(b.cmp(a), 0 <=> c.order) << c.b << " vs " << c.a;
    EXPECT_EQ(a.eq(b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(Object, NaNHasAFixedPlaceButEqualsNothing) {
  const Object nan = Object::number(kNaN);
  // NaN is never equal, not even to itself, yet cmp treats two NaNs as equivalent and places NaN
  // above infinity, so it sorts after every number.
  EXPECT_FALSE(nan.eq(nan));
  EXPECT_EQ(nan.cmp(Object::number(kNaN)), std::weak_ordering::equivalent);
  EXPECT_EQ(nan.cmp(Object::number(std::numeric_limits<double>::infinity())),
            std::weak_ordering::greater);
  EXPECT_EQ(Object::number(-1).cmp(nan), std::weak_ordering::less);
  // Integers, including one beyond 64 bits, also sort below NaN and never equal it.
  for (const char* integer : {"7", "99999999999999999999"}) {
    EXPECT_EQ(parse_one(integer).cmp(nan), std::weak_ordering::less) << integer;
    EXPECT_FALSE(parse_one(integer).eq(nan)) << integer;
  }

  // Sorting with NaN mixed in stays well defined.
  std::vector<Object> numbers;
  for (double v : {3.0, kNaN, -1.0, kNaN, 2.0}) numbers.push_back(Object::number(v));
  // The values are 3, NaN, -1, NaN and 2, so the sorted order is -1, 2, 3, NaN, NaN, checked at
  // indices 0, 2 and 4.
  std::ranges::sort(numbers, [](const Object& a, const Object& b) { return a.cmp(b) < 0; });
  EXPECT_EQ(*numbers[0].as_number(), -1.0);
  EXPECT_EQ(*numbers[2].as_number(), 3.0);
  EXPECT_TRUE(std::isnan(*numbers[4].as_number()));
}

TEST(Object, StreamsCompareDictionaryThenSource) {
  // All three dictionaries are equal, so order falls to the source: file offset 10 before 11, and
  // a file source before an in-memory one.
  Object file_stream(Stream{Dictionary{{"Length"_n, Object::number(3)}}, StreamSource::file(10)});
  Object later_file(Stream{Dictionary{{"Length"_n, Object::number(3)}}, StreamSource::file(11)});
  Object memory(
      Stream{Dictionary{{"Length"_n, Object::number(3)}}, StreamSource::in_memory("abc")});
  EXPECT_TRUE(file_stream.cmp(later_file) < 0);
  EXPECT_TRUE(later_file.cmp(memory) < 0);
  EXPECT_TRUE(memory.eq(memory.clone()));
  EXPECT_FALSE(file_stream.eq(memory));
  Object copy = memory.clone();
  // Only the clone's source bytes change, from abc to abd.
  copy.as_stream()->source = StreamSource::in_memory("abd");
  EXPECT_FALSE(copy.eq(memory));  // the clone is deep
}

TEST(Object, KindNames) {
  // A name's kind renders as "/name", both hex and literal strings are "string", and an array
  // holding a reference is still "array".
  const std::map<std::string, std::string> cases{
      {"/A", "/name"},      {"<00>", "string"},    {"(a)", "string"}, {"null", "null"},
      {"true", "bool"},     {"false", "bool"},     {"1", "number"},   {"[]", "array"},
      {"[1 0 R]", "array"}, {"<<>>", "dictionary"}};
  for (const auto& [input, kind] : cases) EXPECT_EQ(parse_one(input).kind_name(), kind) << input;
  // References and streams are built directly rather than parsed; kind_name returns a C string,
  // hence EXPECT_STREQ.
  EXPECT_STREQ(Object(Id{1, 0}).kind_name(), "indirect reference");
  EXPECT_STREQ(Object(Stream{}).kind_name(), "stream");
}

TEST(Object, Compressible) {
  // Dictionaries whose Type is the name Page, Pages or Catalog are not compressible. A Type given
  // as a string, other dictionaries and arrays are compressible, while a reference and a stream
  // are not.
  EXPECT_FALSE(parse_one("<</Type/Page>>").is_compressible());
  EXPECT_FALSE(parse_one("<</Type/Pages>>").is_compressible());
  EXPECT_FALSE(parse_one("<</Type/Catalog>>").is_compressible());
  EXPECT_TRUE(parse_one("<</Type/Annot>>").is_compressible());
  EXPECT_TRUE(parse_one("<</Type(Page)>>").is_compressible());
  EXPECT_TRUE(parse_one("<</A 1>>").is_compressible());
  EXPECT_FALSE(Object(Id{3, 0}).is_compressible());
  EXPECT_FALSE(Object(Stream{}).is_compressible());
  EXPECT_TRUE(parse_one("[1 2]").is_compressible());
}

TEST(Dictionary, InsertReplacesAndRemoveReturns) {
  Dictionary dictionary;
  // insert returns the value it replaced, or nothing for a new key.
  EXPECT_FALSE(dictionary.insert(Name("B"), Object::number(1)).has_value());
  EXPECT_FALSE(dictionary.insert(Name("Type"), Object::name("X")).has_value());
  auto replaced = dictionary.insert(Name("B"), Object::number(2));
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(*replaced->as_number(), 1);
  EXPECT_EQ(*dictionary.get("B")->as_number(), 2);
  // Type sorts first, so it heads iteration even though it was inserted after B.
  EXPECT_EQ(dictionary.begin()->first, "Type");
  auto removed = dictionary.remove("B");
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed->as_number(), 2);
  EXPECT_EQ(dictionary.size(), 1u);
  // Removing a key that is already gone returns nothing, and get of a missing key returns nullptr.
  EXPECT_FALSE(dictionary.remove("B").has_value());
  EXPECT_EQ(dictionary.get("Missing"), nullptr);
}

TEST(Conversions, NumbersSaturate) {
  // Negative numbers and NaN give 0, fractions are cut toward zero (3.9 gives 3), and values
  // beyond the range give the type's maximum.
  EXPECT_EQ(object_to_u64(Object::number(-3)).value(), 0u);
  EXPECT_EQ(object_to_u64(Object::number(3.9)).value(), 3u);
  EXPECT_EQ(object_to_u64(Object::number(1e30)).value(), 18446744073709551615u);
  EXPECT_EQ(object_to_u64(Object::number(kNaN)).value(), 0u);
  EXPECT_EQ(object_to_u32(Object::number(1e10)).value(), 4294967295u);
  EXPECT_EQ(object_to_u32(Object::number(kNaN)).value(), 0u);
}

TEST(Conversions, MismatchNamesTheKindFound) {
  // The text names the expected kind and the found value's kind_name, such as "/name" for a name
  // and "indirect reference" for a reference.
  auto u64 = object_to_u64(Object::parens_string("1"));
  ASSERT_FALSE(u64);
  EXPECT_EQ(u64.error().text(), "Type mismatch. Expected number, found string.");
  EXPECT_EQ(object_to_array(Object::name("A")).error().text(),
            "Type mismatch. Expected Array, found /name.");
  EXPECT_EQ(object_to_dictionary(Object(Id{1, 0})).error().text(),
            "Type mismatch. Expected Dictionary, found indirect reference.");
  EXPECT_EQ(object_to_string(Object::number(1)).error().text(),
            "Type mismatch. Expected string, found number.");
  EXPECT_EQ(object_to_u32(Object::boolean(true)).error().text(),
            "Type mismatch. Expected number, found bool.");
  EXPECT_EQ(object_to_array(parse_one("[1 2]"))->size(), 2u);
}

TEST(Conversions, StringsAreReadAsUtf8NotDecoded) {
  // object_to_string does not honour FE FF as a UTF-16 marker. It reads the bytes as UTF-8,
  // turning each invalid byte into U+FFFD (EF BF BD), while NUL and A pass through, which gives 8
  // bytes.
  EXPECT_EQ(object_to_string(Object::parens_string(std::string("\xFE\xFF\x00\x41", 4))).value(),
            std::string("\xEF\xBF\xBD\xEF\xBF\xBD\x00"
                        "A",
                        8));
  // Valid UTF-8 held in a hex string comes back unchanged.
  EXPECT_EQ(object_into_string(Object::hex_string("caf\xC3\xA9")).value(), "caf\xC3\xA9");
}

// Resolves references through a fixed table.
class TableResolver final : public ObjectResolver {
 public:
  std::map<Id, Object> objects;
  // Unknown ids resolve to a null Object rather than an error.
  platform::Result<Object> get_object(Id id) override {
    auto found = objects.find(id);
    return found == objects.end() ? Object() : found->second;
  }
};

TEST(Array, NumberAt) {
  TableResolver resolver;
  resolver.objects[Id{7, 0}] = Object::number(42);
  resolver.objects[Id{8, 0}] = Object(Id{7, 0});  // only one level is followed
  const Array array{Object::number(1.5), Object(Id{7, 0}), Object::null(), Object::boolean(true),
                    Object(Id{8, 0})};

  EXPECT_EQ(array.number_at(0, resolver).value(), 1.5);
  // Element 1 is a reference to object 7, which resolves to its number 42.
  EXPECT_EQ(array.number_at(1, resolver).value(), 42);

  Capture capture;
  // The out-of-range error renders the whole array, one element per line.
  auto out_of_bounds = array.number_at(5, resolver);
  ASSERT_FALSE(out_of_bounds);
  EXPECT_EQ(out_of_bounds.error().text(),
            "array index out of bounds: 5 for [1.5\n7 0 R\nnull\ntrue\n8 0 R]");

  auto null_element = array.number_at(2, resolver);
  ASSERT_FALSE(null_element);
  EXPECT_EQ(null_element.error().text(), "Type mismatch. Expected f64, found null.");
  // A null element fails with a type mismatch and logs nothing, unlike the bool below.
  EXPECT_TRUE(capture.lines().empty());

  auto bool_element = array.number_at(3, resolver);
  ASSERT_FALSE(bool_element);
  EXPECT_TRUE(bool_element.error().holds<PdfError>());
  // A bool fails with a PdfError and also logs one warning under the quirepdf::cos::array target.
  EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos::array"),
            std::vector<std::string>{"expected f64, found bool"});

  // Element 4 resolves to object 8, which is itself a reference, so the result is a mismatch.
  EXPECT_EQ(array.number_at(4, resolver).error().text(),
            "Type mismatch. Expected f64, found indirect reference.");
}

TEST(EscapeDebug, QuotesBackslashesAndUnprintableBytes) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  // Quotes and backslashes get a leading backslash. Control bytes, DEL and bytes from 0x80 up show
  // as lowercase \xNN, and other printable ASCII passes through unchanged.
  const Case cases[] = {
      {"", ""},
      {"plain text ~", "plain text ~"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {std::string("\0\n\x1F", 3), "\\x00\\x0a\\x1f"},
      {"\x7F\x80\xFF", "\\x7f\\x80\\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_debug(c.bytes), c.shown) << c.shown;
  // Name::debug wraps the escaped bytes in the name's storage form.
  EXPECT_EQ(Name("a b\"").debug(), "InlineBytes(\"a b\\\"\")");
}

TEST(PdfError, Texts) {
  EXPECT_EQ(PdfError::encrypted().text(), "The file is encrypted.");
  // The texts are fixed, including the double space in the unimplemented message.
  EXPECT_EQ(PdfError::unimplemented("JBIG2Decode").text(),
            "JBIG2Decode is not implemented.  Please contact support.");
  EXPECT_EQ(PdfError::bad_name_tree().text(), "Bad name tree.");
  EXPECT_EQ(ZeroDeterminant{}.text(),
            "Tried to calculate the inverse of a matrix with a zero determinant.");
  // debug shows the variant name TypeMismatch, which text does not; an Id's text is its reference
  // syntax.
  EXPECT_NE(PdfError::type_mismatch("a", "b").debug().find("TypeMismatch"), std::string::npos);
  EXPECT_EQ((Id{12, 3}.text()), "12 3 R");
}

}  // namespace
}  // namespace quirepdf::cos
