/*
 * Tests for the COS parser, reading PDF syntax from memory and checking both the objects produced
 * and the log lines written while producing them. Most cases go through parse_and_show, which
 * renders every parsed object, while a per-case log Capture collects the warnings, which are
 * compared exactly. The read-ahead tests parse the same bytes twice: once through a byte-by-byte
 * ParseState over a SliceReader, and once through ParseState::reading_ahead over the SeekableSlice
 * defined here. Objects, final positions and log lines must then match. Later tests cover skimmed
 * arrays, a reader that fails mid-parse, and the limit on nesting depth.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "cos/parser.hpp"
#include "parse_helpers.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::parse_and_show;
using Strings = std::vector<std::string>;

// Input, the objects read (text forms joined by " | "), and the warnings logged.
struct Case {
  std::string input;
  // Text forms are joined by " | ", and an object's own line breaks stay inside it; an empty
  // string means no object was read at all.
  std::string objects;
  Strings warnings;
};

// Each case gets its own Capture, so the warnings of one input never show up in the next. The
// input is streamed into both failure messages, so a failing entry in the table can be told apart
// from the others.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Capture capture;
    EXPECT_EQ(parse_and_show(c.input), c.objects) << c.input;
    EXPECT_EQ(capture.messages(Level::Warn), c.warnings) << c.input;
  }
}

// Warnings start with the state's source name "t" and a byte offset. An R that lacks two preceding
// non-negative integers is dropped, and the numbers it found stay as plain objects, as "1.0 0 R"
// and "-1 0 R" show. Operands too large are rendered saturated: 99999999999 shows as 4294967295
// and 70000 as 65535.
TEST(Parser, References) {
  check({
      {"[1 0 R 2 0 R]", "[1 0 R\n2 0 R]", {}},
      {"[1 0 R 0 R]", "[1 0 R\n0]", {"t:10 R]: Expected 2 integers to precede R"}},
      {"[/A 1 2 R 3]", "[/A\n1 2 R\n3]", {}},
      {"1 2 3 R", "1 | 2 3 R", {}},
      {"1 R", "1", {"t:3 R: Expected 2 integers to precede R"}},
      {"-1 0 R", "-1 | 0", {"t:6 R: Expected 2 integers to precede R"}},
      {"1.0 0 R", "1 | 0", {"t:7 R: Expected 2 integers to precede R"}},
      {"99999999999 70000 R ", "4294967295 65535 R", {}},
  });
}

// A repeated key silently keeps its last value. A key with no value, or an entry whose key is not
// a name, is dropped with a warning. A dictionary cut off at the end of input, or closed by a lone
// ">", is still returned with what it had, plus a warning.
TEST(Parser, Dictionaries) {
  check({
      {"<</A 1 /A 2>>", "<</A 2>>", {}},
      {"<</A>>", "<<>>", {"Dictionary key has no value: /A"}},
      {"<<1 /A 2>>", "<</A 2>>", {"Dictionary key is not a name: 1"}},
      {"<</Type/Page/Kids[3 0 R]>>", "<</Type/Page\n/Kids[3 0 R]>>", {}},
      {"<</A 1", "<</A 1>>", {"t:6 1: Dictionary unexpectedly ended."}},
      {"<</A 1>x", "<</A 1>>", {"t:7 1>x: Dictionary unexpectedly ended."}},
  });
}

TEST(Parser, LargeDictionariesKeepTheLastValueOfEachKeyInKeyOrder) {
  // Keys from the last to the first, a stray number, then every even key again: filled in
  // the order of the text, this took minutes.
  constexpr int kKeys = 100000;
  // The Z key first, then every k key from the highest number down to zero, so that text order is
  // the reverse of key order.
  std::string input = "<</Z 0 ";
  // The loop condition i-- > 0 runs i from 99999 down to 0. The {:06} zero-padding makes byte
  // order match numeric order, for example k000007 before k000010.
  for (int i = kKeys; i-- > 0;) input += fmt::format("/k{:06} {} ", i, i);
  // The bare 7 sits where a key should be, so it is dropped, and the /k099998 after it is read as
  // the next key.
  input += "7 ";
  for (int i = kKeys; i-- > 0;)
    if (i % 2 == 0) input += fmt::format("/k{:06} ({}) ", i, i);
  input += "/Type /Last>>";
  const Object parsed = testing::parse_one(input);
  const Dictionary* dictionary = parsed.as_dictionary();
  ASSERT_NE(dictionary, nullptr);
  // kKeys distinct k keys plus Z and Type; the stray 7 adds no entry, and the repeated even keys
  // add none either.
  ASSERT_EQ(dictionary->size(), std::size_t{kKeys} + 2);
  // Keys iterate in byte order, and uppercase ASCII sorts before lowercase, so Type (T) comes
  // before Z and Z before every k key.
  EXPECT_EQ(dictionary->begin()->first, "Type");
  EXPECT_TRUE(std::ranges::is_sorted(
      *dictionary, [](const auto& a, const auto& b) { return a.first.cmp(b.first) < 0; }));
  for (int i : {0, 1, 2, 99998, 99999}) {
    const Object* value = dictionary->get(fmt::format("k{:06}", i));
    ASSERT_NE(value, nullptr) << i;
    // Even keys were given again later as strings, so their last value is "(i)"; odd keys keep the
    // integer from the first run.
    EXPECT_EQ(display_rendered(*value), i % 2 == 0 ? fmt::format("({})", i) : std::to_string(i));
  }
  EXPECT_EQ(display_rendered(*dictionary->get("Z")), "0");
}

TEST(Parser, UnclosedContainers) {
  Capture capture;
  EXPECT_EQ(parse_and_show("[1 2"), "[1\n2]");
  // The second argument filters captured messages by log target, so only the array parser's
  // warning is compared here.
  EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos::array"),
            Strings{"t:4 2: Array unexpectedly ended."});
  // A single ">" is consumed; the dictionary ends at the next object.
  EXPECT_EQ(parse_and_show("<</A 1> /B"), "<</A 1>> | /B");
}

// An octal escape reads at most three digits, so "\1012" is byte 101 octal followed by a literal
// 2. A backslash before CRLF, LF or CR joins the lines and produces nothing, while a bare CRLF is
// kept. An unknown escape keeps its letter and warns. Warnings show the backslash doubled. An
// unterminated string keeps its bytes; when it ends right after a backslash, both the escape
// warning and the missing-")" warning are logged.
TEST(Parser, LiteralStrings) {
  struct StringCase {
    std::string input;
    std::string bytes;
    Strings warnings;
  };
  const StringCase cases[] = {
      {"(a(b)c)", "a(b)c", {}},
      {"(a\\)b)", "a)b", {}},
      {"(\\101)", "A", {}},
      {"(\\7)", "\x07", {}},
      {"(\\0)", std::string(1, '\0'), {}},
      {"(\\777)", "\xFF", {}},
      {"(\\1012)", "A2", {}},
      {"(x\\\r\ny)", "xy", {}},
      {"(x\\\ny)", "xy", {}},
      {"(x\\\ry)", "xy", {}},
      {"(x\r\ny)", "x\r\ny", {}},
      {"(\\n\\r\\t\\b\\f\\(\\)\\\\)", "\n\r\t\b\f()\\", {}},
      {"(\\q)", "q", {"t:2 (\\\\q: Bad slash escape in string."}},
      {"(abc", "abc", {"t:4 (abc: (string) ended without final )"}},
      {"(ab\\",
       "ab",
       {"t:4 (ab\\\\: Bad slash escape in string.", "t:4 (ab\\\\: (string) ended without final )"}},
  };
  for (const StringCase& c : cases) {
    Capture capture;
    const Object object = quirepdf::testing::parse_one(c.input);
    ASSERT_EQ(object.kind(), Object::Kind::ParensString) << c.input;
    EXPECT_EQ(*object.as_string_bytes(), c.bytes) << c.input;
    EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos::string"), c.warnings) << c.input;
  }
}

// A hex string with an odd number of digits gets a trailing zero, so the final 7 becomes 0x70 and
// "<4" becomes 0x40, the latter without any warning. A bad character in a hex string is skipped
// with a warning. In names, "#" takes up to two hex digits: one digit gives that byte, and a "#"
// followed by no digit is kept as itself. Bytes that should have been escaped are kept but warned
// about. The log line shows 0xE9 converted to UTF-8.
TEST(Parser, HexStringsAndNames) {
  struct BytesCase {
    std::string input;
    std::string bytes;
    Strings warnings;
  };
  const BytesCase cases[] = {
      {"<48 65 6C 6C 6F>", "Hello", {}},
      {"<48656C6C6F7>", "Hello\x70", {}},
      {"<4X1>", "\x41", {"t:5 4X1>: Found bad characters in hex string."}},
      {"<4", "\x40", {}},
      {"/A#20B", "A B", {}},
      {"/A#2 ", "A\x02", {"t:4 /A#2 : Expected 2 hex digits following #."}},
      {"/A#4G", "A\x04G", {"t:4 /A#4G: Expected 2 hex digits following #."}},
      {"/A# ", "A#", {"t:3 /A# : Expected a hex digit following #."}},
      {"/a\x01z", "a\x01z", {"t:3 /a\x01z: Character should have been escaped with a #."}},
      {"/caf\xE9 ", "caf\xE9", {"t:5 /caf\xC3\xA9 : Character should have been escaped with a #."}},
  };
  for (const BytesCase& c : cases) {
    Capture capture;
    const Object object = quirepdf::testing::parse_one(c.input);
    // The object is either a name or a string, so as_string_bytes is dereferenced without a check.
    if (const Name* name = object.as_name())
      EXPECT_EQ(name->as_bytes(), c.bytes) << c.input;
    else
      EXPECT_EQ(*object.as_string_bytes(), c.bytes) << c.input;
    EXPECT_EQ(capture.messages(Level::Warn), c.warnings) << c.input;
  }
}

TEST(Parser, HexDigitValues) {
  struct Digit {
    unsigned char c;
    std::optional<unsigned> value;
  };
  // Each rejected printable character sits right next to a digit range in ASCII: '/' and ':'
  // around 0-9, '@' and 'G' around A-F, '`' and 'g' around a-f. 0xC1 checks that a byte above 0x7F
  // is rejected too.
  const Digit digits[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10},
                          {'F', 15}, {'/', {}}, {':', {}}, {'@', {}}, {'G', {}},
                          {'`', {}}, {'g', {}}, {' ', {}}, {0xC1, {}}};
  for (const Digit& d : digits) EXPECT_EQ(hex_value(d.c), d.value) << d.c;
}

// A misspelled or overlong keyword still yields the value its first letter selects, with a
// warning. A token that cannot start an object, such as "endobj" or "{", ends the sequence
// quietly, with no error and no warning.
TEST(Parser, Keywords) {
  check({
      {"null ", "null", {}},
      {"nul ", "null", {"t:3 nul : Expected null."}},
      {"nullx ", "null", {"t:5 nullx : Expected null."}},
      {"tru", "true", {"t:3 tru: Expected true."}},
      {"false", "false", {}},
      {"fx", "false", {"t:2 fx: Expected false."}},
      // A token that is no object ends the sequence.
      {"1 endobj", "1", {}},
      {"{1}", "", {}},
  });
}

// In these cases is_integer is true only for unsigned digits followed by a delimiter. A sign, a
// fraction, an exponent, or the input ending right after the digits all give false, even where the
// value is whole, as for "17" and "-3". Malformed text yields 0 and exactly one warning.
TEST(Parser, Numbers) {
  // Integers read exactly (beyond 64 bits as their text) and written back as read; reals
  // keep their value.
  struct NumberCase {
    std::string input;
    std::string written;
    bool is_integer;
    bool warns;
  };
  const NumberCase cases[] = {
      {"-3 ", "-3", false, false},
      {"17 ", "17", true, false},
      {"17", "17", false, false},
      {"+12 ", "12", false, false},
      {"0 ", "0", true, false},
      {"-0 ", "-0", false, false},
      {"1.5 ", "1.5", false, false},
      {"-.5 ", "-0.5", false, false},
      {"5. ", "5", false, false},
      {"1e3 ", "1000", false, false},
      {"3.14159265358979 ", "3.14159265358979", false, false},
      {"1.2.3 ", "0", false, true},
      {"1-2 ", "0", false, true},
      {"--5 ", "0", false, true},
      {"+ ", "0", false, true},
      {"12abc ", "0", false, true},
      {"007]", "7", true, false},
      {"999999999999999999 ", "999999999999999999", true, false},  // eighteen digits
      {"9007199254740993 ", "9007199254740993", true, false},      // no double holds it
      {"9223372036854775807 ", "9223372036854775807", true, false},
      {"-9223372036854775808 ", "-9223372036854775808", false, false},
      // Beyond 64 bits: the text itself.
      {"9223372036854775808 ", "9223372036854775808", true, false},
      {"+099999999999999999999 ", "+099999999999999999999", false, false},
      // Any number of digits, all of them.
      {std::string(65, '1') + " ", std::string(65, '1'), true, false},
      {std::string(10000, '7') + " ", std::string(10000, '7'), true, false},
      // Reals that a double would round are kept as written; others by value.
      {"123456789012345678901234567890.5 ", "123456789012345678901234567890.5", false, false},
      {"0.1000000000000000055511151231257827 ", "0.1000000000000000055511151231257827", false,
       false},
      {"-" + std::string(70, '3') + ".25 ", "-" + std::string(70, '3') + ".25", false, false},
      {"612.000 ", "612", false, false},
      {"+.50 ", "0.5", false, false},
  };
  for (const NumberCase& c : cases) {
    Capture capture;
    SliceReader reader(c.input);
    ParseState state(reader, "t");
    // parse_number is called directly, so the rendered object and is_integer can be checked
    // without going through a container.
    const ParsedObject number = parse_number(state);
    EXPECT_EQ(display_rendered(number.object), c.written) << c.input;
    EXPECT_EQ(number.is_integer, c.is_integer) << c.input;
    EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos::number").size(), c.warns ? 1u : 0u)
        << c.input;
  }
  // Every form is a number of the value it holds.
  for (const auto& [input, value] :
       std::vector<std::pair<std::string, double>>{{"9007199254740993 ", 9007199254740992.0},
                                                   {"-0 ", -0.0},
                                                   {"+099999999999999999999 ", 1e20},
                                                   {"123456789012345678901234567890.5 ",
                                                    123456789012345678901234567890.5}}) {
    // These numbers are also readable as doubles, rounded to the nearest one. 9007199254740993
    // comes back as 9007199254740992.0, even though its text is kept exactly for writing.
    SliceReader reader(input);
    ParseState state(reader, "t");
    const Object number = parse_number(state).object;
    EXPECT_STREQ(number.kind_name(), "number") << input;
    EXPECT_EQ(number.as_number(), value) << input;
  }
  // Words and out-of-range exponents still give a double; "1e999" overflows to infinity. The
  // optional is dereferenced unchecked, so these inputs must parse as numbers.
  for (const char* special : {"+NaN ", "-nan ", "1e999 ", "-inf ", "Infinity "}) {
    SliceReader reader(special);
    ParseState state(reader, "t");
    const double value = *parse_number(state).object.as_number();
    EXPECT_TRUE(std::isnan(value) || std::isinf(value)) << special;
  }
  Capture capture;
  SliceReader reader("1.2.3 ");
  ParseState state(reader, "t");
  parse_number(state);
  ASSERT_EQ(capture.messages(Level::Warn).size(), 1u);
  // rfind with start 0 is a prefix test: the warning begins with the position, the token and the
  // message, and ends with a detail that is not compared.
  EXPECT_EQ(capture.messages(Level::Warn)[0].rfind("t:5 1.2.3 : Failed to parse number. ", 0), 0u);
}

// The state starts at offset 100 with source name "f.pdf", so every offset and warning position
// below includes that 100.
ParseResult<IndirectObject> indirect(std::string_view input) {
  SliceReader reader(input);
  ParseState state(reader, "f.pdf", 100);
  return parse_indirect_object(state);
}

// The stream keyword's line may end in CRLF, LF or a lone CR. The data offset recorded in the
// stream's file source is the first byte after that line end, as an absolute file offset.
TEST(Parser, IndirectObjectsAndStreamHeads) {
  const std::string crlf = "12 0 obj\n<</Length 5>>\nstream\r\nHello\nendstream\nendobj";
  auto stream = indirect(crlf);
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(stream->id, (Id{12, 0}));
  ASSERT_NE(stream->object.as_stream(), nullptr);
  // File offsets are absolute: the state started at 100.
  EXPECT_EQ(stream->object.as_stream()->source.as_file()->offset, 100 + crlf.find("Hello"));

  const std::string lf = "12 0 obj\n<</Length 5>>\nstream\nHello\nendstream\nendobj";
  EXPECT_EQ(indirect(lf)->object.as_stream()->source.as_file()->offset, 100 + lf.find("Hello"));
  // A lone CR ends the keyword's line too; the data starts right after it.
  const std::string cr = "12 0 obj\n<</Length 5>>\nstream\rHello\nendstream\nendobj";
  EXPECT_EQ(indirect(cr)->object.as_stream()->source.as_file()->offset, 100 + cr.find("Hello"));

  Capture capture;
  // Two objects between obj and endobj: the last one, 6, is kept, and one warning names the count.
  auto two = indirect("12 0 obj 5 6 endobj");
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(*two->object.as_number(), 6);
  EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos"),
            Strings{"f.pdf:113 6 : Expected one object, found 2"});

  capture.clear();
  // With no object at all the parse fails as InvalidInput, after a warning.
  auto none = indirect("12 0 obj endobj");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind(), platform::IoErrorKind::InvalidInput);
  EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos"),
            Strings{"f.pdf:109 obj : Expected an object"});

  capture.clear();
  // The stream keyword after an array is warned about, and the array is returned with the id as
  // given.
  auto not_a_dictionary = indirect("3 1 obj [1] stream\nxx endobj");
  ASSERT_TRUE(not_a_dictionary.has_value());
  EXPECT_EQ(not_a_dictionary->id, (Id{3, 1}));
  EXPECT_EQ(not_a_dictionary->object.kind(), Object::Kind::Array);
  EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos").at(0),
            "f.pdf:118 stream\\n: stream keyword followed object that wasn't a dictionary");

  capture.clear();
  // An object number that is not an integer gives id 0 0 with a warning, and the object is still
  // parsed.
  auto unnumbered = indirect("x 0 obj 1 endobj");
  ASSERT_TRUE(unnumbered.has_value());
  EXPECT_EQ(unnumbered->id, (Id{0, 0}));
  EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos").at(0),
            "f.pdf:101 x : Expected an object number");
}

// parse_trailer returns the dictionary after the trailer keyword. A hex string, an array, or
// nothing at all after the keyword each fail as InvalidInput, with exactly one warning.
TEST(Parser, Trailer) {
  {
    SliceReader reader("trailer\n<</Size 5/Root 1 0 R>>");
    ParseState state(reader, "t");
    auto trailer = parse_trailer(state);
    ASSERT_TRUE(trailer.has_value());
    EXPECT_EQ(*trailer->get("Size")->as_number(), 5);
  }
  for (const char* bad : {"trailer\n<abc>", "trailer\n[1]", "trailer"}) {
    Capture capture;
    SliceReader reader(bad);
    ParseState state(reader, "t");
    auto trailer = parse_trailer(state);
    ASSERT_FALSE(trailer.has_value()) << bad;
    EXPECT_EQ(trailer.error().kind(), platform::IoErrorKind::InvalidInput);
    ASSERT_EQ(capture.messages(Level::Warn, "quirepdf::cos").size(), 1u) << bad;
    EXPECT_NE(capture.messages(Level::Warn, "quirepdf::cos")[0].find("Expected trailer dictionary"),
              std::string::npos);
  }
}

// Each kind of object logs a Trace line under its own target as it is parsed. The state logs "end
// of stream" at offset 15, which is the length of the input.
TEST(Parser, TraceLines) {
  Capture capture;
  parse_and_show("[/A (b) <63> 1]");
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::cos::array"),
            (Strings{"t:0 : Parsed [", "t:14 1]: Parsed ]"}));
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::cos::name"), Strings{"t:3 /A : Parsed /A"});
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::cos::string"),
            (Strings{"t:7 (b) \nParsed string length 1: (b)", "t:12 63> : Parsed <63>"}));
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::cos::number"), Strings{"t:14 1]: Parsed 1"});
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::parsestate"),
            Strings{"t:15 1]: end of stream"});
}

// Bytes in memory that can be read ahead, as the document's file is.
class SeekableSlice final : public SeekableReader {
 public:
  explicit SeekableSlice(std::string_view bytes) : bytes_(bytes) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    // at_ never exceeds the size, because seek_to clamps to it and reads copy at most what
    // remains, so this subtraction cannot wrap. At the end it returns 0.
    const std::size_t count = std::min(buffer.size(), bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, count, buffer.data());
    at_ += count;
    return count;
  }
  std::expected<void, platform::IoError> seek_to(std::uint64_t offset) override {
    // A seek past the end is clamped to the end rather than failing.
    at_ = std::min<std::size_t>(offset, bytes_.size());
    return {};
  }
  std::expected<std::uint64_t, platform::IoError> offset() override { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Names are read in runs when the input is read ahead: the objects, positions and every log line
// must be those of reading byte by byte, also where a name crosses the read-ahead's end.
TEST(Parser, ReadingAheadReadsNamesAsByteByByte) {
  // 600 n's plus the slash and the space, so each name is far longer than a single short run.
  const std::string long_name = "/" + std::string(600, 'n') + " ";
  // The space-padded inputs start names at offsets 505, 510 and 511, and the last one puts three
  // long names back to back. Each must still match the byte-by-byte parse.
  const std::vector<std::string> inputs{
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 3 0 R>>>>>>",
      std::string(505, ' ') + "/Resources/MediaBox[0 0 612 792]",
      std::string(510, ' ') + "/AB#20C/a\x01z/caf\xE9 /A#4G/A# /end",
      std::string(511, ' ') + "/X",
      long_name + long_name + "/Z",
  };
  // Trace lines and then warnings go into one list, and the final position is appended to the
  // rendered text. Any difference in what is logged, in its order, or in where parsing stopped
  // fails the comparison.
  const auto parsed = [](ParseState& state) {
    Capture capture;
    auto objects = parse_objects(state);
    std::string shown = objects ? display_rendered(Object(std::move(*objects))) : "failed";
    Strings lines = capture.messages(Level::Trace);
    for (std::string& warning : capture.messages(Level::Warn)) lines.push_back(warning);
    return std::pair(shown + " @" + std::to_string(state.position()), lines);
  };
  for (const std::string& input : inputs) {
    SliceReader plain(input);
    ParseState byte_by_byte(plain, "t");
    SeekableSlice file(input);
    auto ahead = ParseState::reading_ahead(file, "t");
    const auto expected = parsed(byte_by_byte);
    const auto got = parsed(ahead);
    EXPECT_EQ(got.first, expected.first) << input;
    EXPECT_EQ(got.second, expected.second) << input;
    // This guards against an empty comparison: every input must log something when read byte by
    // byte.
    EXPECT_FALSE(expected.second.empty());
  }
}

// "N G R" is taken at once from the read-ahead (when not tracing): the objects, positions and
// warnings, with the token text they show, must be those of reading byte by byte.
TEST(Parser, ReadingAheadReadsReferencesAsByteByByte) {
  // The inputs cover references in every container, a number too large to be an index, a glued
  // "Rx", NUL, tab, CRLF and a comment between tokens, truncated containers, and references near
  // offset 509 and later.
  const std::vector<std::string> inputs{
      "[1 0 R 2 0 R]",
      "[1 2 3 R]",
      "[1 0 R 0 R]",
      "[1 0 Rx 2 0 R]",
      "[1 0 R(a)/N 3 0 R<</A 4 0 R>>]",
      "[4294967296 70000 R 99999999999 0 R 1 0 R]",
      "[01 00 R 1\x00\t0\r\nR 1 0 %c\nR]",
      "<</A 1 0 R >",
      "[1 0 R",
      std::string(500, ' ') + "[1 0 R 2 0 R 3 0 R 4 0 R 5 0 R]",
      std::string(509, ' ') + "1 0 R R",
  };
  const auto parsed = [](ParseState& state) {
    // The Capture opens at Warn rather than Trace, so tracing is off and the shortcut named in the
    // comment above applies to the read-ahead state.
    Capture capture(Level::Warn);
    auto objects = parse_objects(state);
    std::string shown = objects ? display_rendered(Object(std::move(*objects))) : "failed";
    return std::pair(shown + " @" + std::to_string(state.position()),
                     capture.messages(Level::Warn));
  };
  std::size_t warned = 0;
  for (const std::string& input : inputs) {
    SliceReader plain(input);
    ParseState byte_by_byte(plain, "t");
    SeekableSlice file(input);
    auto ahead = ParseState::reading_ahead(file, "t");
    const auto expected = parsed(byte_by_byte);
    EXPECT_EQ(parsed(ahead), expected) << input;
    if (!expected.second.empty()) ++warned;
  }
  // At least four inputs must warn, so the warning paths of the shortcut are really compared.
  EXPECT_GE(warned, 4U);
}

// Skimmed, arrays are read with the same checks and warnings but kept empty.
TEST(Parser, SkimmedArraysAreCheckedButEmpty) {
  // The dangling "0 R" in Kids is the one warning, and it must be logged whether or not arrays are
  // skimmed.
  const std::string input = "<</Count 3 /Kids [1 0 R 2 0 R 0 R [4 5] <</A [6]>>] /B [7 0 R]>>";
  const auto parsed = [&](bool skim) {
    Capture capture(Level::Warn);
    SeekableSlice file(input);
    auto state = ParseState::reading_ahead(file, "t");
    if (skim) state.skim_arrays();
    auto objects = parse_objects(state);
    std::string shown = objects ? display_rendered(Object(std::move(*objects))) : "failed";
    return std::pair(shown, capture.messages(Level::Warn));
  };
  const auto kept = parsed(false);
  const auto skimmed = parsed(true);
  // Skimmed, each array renders empty, nested ones included. The dictionary keys print in sorted
  // order: B, Count, Kids.
  EXPECT_EQ(skimmed.first, "[<</B[]/Count 3/Kids[]>>]");
  EXPECT_NE(kept.first, skimmed.first);
  EXPECT_EQ(skimmed.second, kept.second);
  EXPECT_EQ(skimmed.second.size(), 1U);

  // A thousand kids, and nesting too deep inside them fails as it does when kept.
  std::string many = "<</Kids [";
  for (int kid = 0; kid < 1000; ++kid) many += std::to_string(kid + 1) + " 0 R ";
  many += "] /Count 1000>>";
  // 300 opening brackets inside Kids are more than the depth parse_and_show accepts in
  // DeepNestingIsInvalidData, and skimming must not lift that limit.
  const std::string deep = "<</Kids [" + std::string(300, '[') + "]>>";
  for (const std::string& text : {many, deep}) {
    SeekableSlice file(text);
    auto state = ParseState::reading_ahead(file, "t");
    state.skim_arrays();
    auto objects = parse_objects(state);
    if (text == many) {
      ASSERT_TRUE(objects);
      EXPECT_EQ(display_rendered(Object(std::move(*objects))), "[<</Count 1000/Kids[]>>]");
    } else {
      ASSERT_FALSE(objects);
      EXPECT_EQ(objects.error().kind(), platform::IoErrorKind::InvalidData);
    }
  }
}

// Delivers its bytes, then fails.
class BrokenReader final : public ByteReader {
 public:
  // left_ counts the bytes not yet delivered. Once it reaches zero, the next read fails with EIO
  // instead of reporting end of input.
  explicit BrokenReader(std::string_view bytes) : inner_(bytes), left_(bytes.size()) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    if (left_ == 0) return std::unexpected(platform::IoError::from_errno(EIO));
    auto count = inner_.read(buffer);
    // The inner SliceReader's result is dereferenced without a check, since a read from memory is
    // expected to succeed.
    left_ -= *count;
    return count;
  }

 private:
  SliceReader inner_;
  std::size_t left_;
};

// "[1 2" never closes, so the parser reads again after the last byte and meets the failure. The
// parse result carries that same EIO error, and one Error line saying "Read failed." is logged.
TEST(Parser, ReadFailureFailsTheParse) {
  Capture capture;
  BrokenReader reader("[1 2");
  ParseState state(reader, "t");
  auto objects = parse_objects(state);
  ASSERT_FALSE(objects.has_value());
  EXPECT_EQ(objects.error().text(), platform::IoError::from_errno(EIO).text());
  ASSERT_EQ(capture.messages(Level::Error, "quirepdf::parsestate").size(), 1u);
  EXPECT_NE(capture.messages(Level::Error, "quirepdf::parsestate")[0].find(": Read failed. "),
            std::string::npos);

  BrokenReader indirect_reader("1 0 obj\n<</A 1>>");
  ParseState indirect_state(indirect_reader, "t");
  // The indirect object's dictionary is complete, but the reader fails before endobj, so the whole
  // object fails.
  EXPECT_FALSE(parse_indirect_object(indirect_state).has_value());
}

TEST(Parser, DeepNestingIsInvalidData) {
  for (const char open : {'[', '<'}) {
    std::string input;
    // 100000 levels of arrays, or of dictionaries whose value is the next dictionary, must both
    // end as InvalidData, not as some other kind of error.
    for (int i = 0; i < 100000; ++i) input += open == '[' ? "[" : "<</A ";
    SliceReader reader(input);
    ParseState state(reader, "t");
    auto objects = parse_objects(state);
    ASSERT_FALSE(objects.has_value());
    EXPECT_EQ(objects.error().kind(), platform::IoErrorKind::InvalidData);
  }
  std::string deepest_allowed = std::string(256, '[') + std::string(256, ']');
  // 256 levels parse. The rendered empty nested arrays have exactly the input's length, which
  // shows no error text was returned.
  EXPECT_EQ(parse_and_show(deepest_allowed).size(), deepest_allowed.size());
  std::string one_too_deep = std::string(257, '[') + std::string(257, ']');
  EXPECT_EQ(parse_and_show(one_too_deep).rfind("error: ", 0), 0u);
}

}  // namespace
}  // namespace quirepdf::cos
