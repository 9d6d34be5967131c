/*
 * Tests how objects are written as PDF text: escapes in names and strings, the shortest number
 * text that reads back, and how containers and streams are laid out. Each case goes through
 * `rendered`, which writes into a memory sink at a chosen depth and requires success. At depth 0 a
 * container puts each entry on its own line; deeper, it writes entries with no break between them.
 * Failures are checked on their own: a stream whose data is in a file, and a sink that refuses a
 * write.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "cos/number_text.hpp"
#include "parse_helpers.hpp"
#include "render.hpp"

namespace quirepdf {
namespace {

using cos::Array;
using cos::Dictionary;
using cos::Name;
using cos::Object;
using namespace cos::literals;

// Depth 0 is the top level; a larger depth gives the compact nested form.
std::string rendered(const Object& object, unsigned depth = 0) {
  StringSink sink;
  EXPECT_TRUE(render(object, sink, depth).has_value());
  return sink.take();
}

TEST(Render, Names) {
  EXPECT_EQ(rendered(Object::name("A B")), "/A#20B");
  EXPECT_EQ(rendered(Object::name("a#b")), "/a#23b");
  // Bytes outside printable ASCII and the delimiters become '#' with two lowercase hex digits.
  EXPECT_EQ(rendered(Object::name("\xE9")), "/#e9");
  EXPECT_EQ(rendered(Object::name("a/b(c)")), "/a#2fb#28c#29");
  EXPECT_EQ(rendered(Object::name("")), "/");
}

TEST(Render, Strings) {
  EXPECT_EQ(rendered(Object::parens_string("a(b)c")), "(a\\(b\\)c)");
  EXPECT_EQ(rendered(Object::parens_string("\r\n")), "(\\r\\n)");
  EXPECT_EQ(rendered(Object::parens_string("\b\t\f\\")), "(\\b\\t\\f\\\\)");
  // Bytes other than parentheses, the backslash and the named control characters, even 0xFF and
  // NUL, go out raw inside the parentheses.
  EXPECT_EQ(rendered(Object::parens_string(std::string("\xFF\0", 2))), std::string("(\xFF\0)", 4));
  EXPECT_EQ(rendered(Object::hex_string("\xAB\x01")), "<ab01>");
  EXPECT_EQ(rendered(Object::hex_string("")), "<>");
  // 600 bytes give 1200 hex digits plus the two angle brackets, with no line breaks inserted.
  EXPECT_EQ(rendered(Object::hex_string(std::string(600, '\x7f'))).size(), 1202u);
}

TEST(Render, Numbers) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {612, "612"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1.0 / 3, "0.3333333333333333"},
      {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"},
      {123456.789, "123456.789"},
      {0, "0"},
      {-0.0, "-0"},
      {-612, "-612"},
      {9007199254740991.0, "9007199254740991"},  // the largest whole number written as such
      // From 2^53 on every text that reads back has as many digits as the integer part, so
      // the shortest is the exact value.
      {9007199254740992.0, "9007199254740992"},
      {1152921504606846976.0, "1152921504606846976"},
      {1e23, "99999999999999991611392"},
      // Not PDF syntax: never written.
      {std::numeric_limits<double>::infinity(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rendered(Object::number(c.value)), c.text) << c.value;
    if (std::isfinite(c.value)) {
      // Each finite case must also parse back to exactly the same double, so the text is exact as
      // well as short.
      EXPECT_EQ(std::strtod(c.text, nullptr), c.value);
    }
  }
  EXPECT_EQ(cos::format_number(0.1f), "0.1");
  EXPECT_EQ(cos::format_number(612.0f), "612");
  EXPECT_EQ(cos::format_number(1e-7f), "0.0000001");
  EXPECT_EQ(cos::format_number(-16777215.0f), "-16777215");
  // From 2^24 on a float's shortest text need not be its exact value.
  EXPECT_EQ(std::strtof(cos::format_number(123456792.0f).c_str(), nullptr), 123456792.0f);
  // The longest fixed form still fits and reads back.
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(std::strtod(cos::format_number(tiny).c_str(), nullptr), tiny);
  // Never exponent form: 1e300 is written as its 301 integer digits.
  EXPECT_EQ(cos::format_number(1e300).size(), 301u);
}

TEST(Render, TopLevelContainersPutEachEntryOnALine) {
  EXPECT_EQ(rendered(testing::parse_one("<</Type/Page/Contents 4 0 R/MediaBox[0 0 612 792]"
                                        "/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>>>")),
            "<</Type/Page\n/Contents 4 0 R\n/MediaBox[0 0 612 792]\n/Parent 2 0 R\n"
            "/Resources<</Font<</F1 5 0 R>>>>>>");
  EXPECT_EQ(rendered(testing::parse_one("[1 /A (x) [2 3] <<>>]")), "[1\n/A\n(x)\n[2 3]\n<<>>]");
  // Type comes first and Subtype second; the other keys follow in sorted order.
  EXPECT_EQ(rendered(testing::parse_one("<</B 1/A 2/Subtype/X/Type/Y>>")),
            "<</Type/Y\n/Subtype/X\n/A 2\n/B 1>>");
  EXPECT_EQ(rendered(testing::parse_one("[]")), "[]");
  EXPECT_EQ(rendered(testing::parse_one("<<>>")), "<<>>");
  // Line breaks go only between entries, so a single entry stays on one line.
  EXPECT_EQ(rendered(testing::parse_one("[7]")), "[7]");
}

TEST(Render, NestedContainersAreCompact) {
  // At depth 1 a space is written only where two tokens would otherwise run together, such as a
  // name followed by a number.
  EXPECT_EQ(rendered(testing::parse_one("[1 /A /B (x) (y) 2 [3] 4]"), 1), "[1/A/B(x)(y)2[3]4]");
  EXPECT_EQ(rendered(testing::parse_one("[/A 1]"), 1), "[/A 1]");
  EXPECT_EQ(rendered(testing::parse_one("[3 0 R 4 0 R]"), 1), "[3 0 R 4 0 R]");
  // The largest object number and generation print in full.
  EXPECT_EQ(rendered(Object(cos::Id{4294967295u, 65535}), 1), "4294967295 65535 R");
  EXPECT_EQ(rendered(testing::parse_one("[<01> <02> true null]"), 2), "[<01><02>true null]");
  // Keys are sorted at depth 1 as well: Filter before Length.
  EXPECT_EQ(rendered(testing::parse_one("<</Length 5/Filter/FlateDecode>>"), 1),
            "<</Filter/FlateDecode/Length 5>>");
}

TEST(Render, Streams) {
  cos::Stream stream{Dictionary{{"Length"_n, Object::number(3)}},
                     cos::StreamSource::in_memory("abc")};
  EXPECT_EQ(rendered(Object(stream)), "<</Length 3>>\nstream\nabc\nendstream");
  // Nested in a container, the stream dictionary still lays out as at depth 0.
  cos::Stream two{Dictionary{{"A"_n, Object::number(1)}, {"B"_n, Object::number(2)}},
                  cos::StreamSource::in_memory("")};
  EXPECT_EQ(rendered(Object(Array{Object(two)}), 1), "[<</A 1\n/B 2>>\nstream\n\nendstream]");

  cos::Stream in_file{Dictionary{{"Length"_n, Object::number(3)}}, cos::StreamSource::file(99)};
  StringSink sink;
  // The dictionary is written before the file source is found, so the sink keeps those bytes when
  // the error comes back.
  auto result = render(Object(in_file), sink, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), platform::IoErrorKind::InvalidData);
  EXPECT_EQ(result.error().text(), "cannot render file streams");
  EXPECT_EQ(sink.bytes(), "<</Length 3>>");
  // The display form does not fail: it writes a placeholder body in place of the file's data.
  EXPECT_EQ(display_rendered(Object(in_file)), "<</Length 3>>\nstream\nyadayada\nendstream");
}

// A sink that fails after a number of bytes.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(std::size_t room) : room_(room) {}
  WriteResult write(std::string_view bytes) override {
    // A write larger than the room left is refused whole, so nothing from it is kept.
    if (bytes.size() > room_)
      return std::unexpected(platform::IoError(platform::IoErrorKind::Other, "disk full"));
    room_ -= bytes.size();
    written += bytes;
    return {};
  }
  std::string written;

 private:
  std::size_t room_;
};

TEST(Render, SinkFailureStopsAtOnce) {
  FailingSink sink(6);
  // With room 6, "[" leaves 5 and "/" leaves 4, then "Alpha" needs 5 and fails; render must not
  // write again after that failure.
  auto result = render(testing::parse_one("[/Alpha /Beta]"), sink, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "disk full");
  EXPECT_EQ(sink.written, "[/");  // nothing after the failing write
}

TEST(Render, TextFormsShowBytesAsCharacters) {
  // Byte 0xE9 is shown as the character é in UTF-8, not escaped.
  EXPECT_EQ(display_rendered(Object::parens_string("caf\xE9")), "(caf\xC3\xA9)");
  EXPECT_EQ(display_rendered(Name("A B")), "/A#20B");
  EXPECT_EQ((cos::Id{12, 0}.text()), "12 0 R");
}

}  // namespace
}  // namespace quirepdf
