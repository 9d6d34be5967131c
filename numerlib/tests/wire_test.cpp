// The binary encoding of the pipe's messages: byte vectors the engine must write and read.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "protoc_runner.hpp"
#include "server/error.hpp"
#include "server/os_string.hpp"
#include "wire_helpers.hpp"

namespace numerlib::server {
namespace {

using testing::bytes;
using testing::decode;
using testing::encode;

// Prints each byte as uppercase two-digit hex followed by a space, so a failed comparison shows
// the bytes; 0x0A 0x00 gives "0A 00 ".
std::string hex(std::string_view data) {
  std::string out;
  for (unsigned char c : data) out += fmt::format("{:02X} ", c);
  return out;
}

// Units are stored as given, without conversion, so a case can state the exact values that go on
// the wire.
numerel::OsString units(std::initializer_list<std::uint32_t> values) {
  numerel::OsString text;
  for (auto value : values) text.add_chars(value);
  return text;
}

// make builds a fresh message on each call; encoding holds the exact bytes expected.
struct EncodingCase {
  const char* name;
  std::function<std::unique_ptr<google::protobuf::Message>()> make;
  std::string encoding;
};

// M is given explicitly because it cannot be deduced from a lambda; the caller's generic lambda
// converts to the std::function.
template <class M>
std::unique_ptr<google::protobuf::Message> make(std::function<void(M&)> fill) {
  auto message = std::make_unique<M>();
  fill(*message);
  return message;
}

// For each case the bytes must match and compute_size must give their length. A fresh instance
// read from those bytes must then write them again.
TEST(Wire, EncodesAndDecodesTheProtocolsByteVectors) {
  const EncodingCase cases[] = {
      {"an empty Corrupt error still makes the response an error",
       [] { return make<numerel::ResponseWrapper>([](auto& r) { r.mutable_error(); }); },
       bytes({0x12, 0x00})},
      {"an empty save member is written",
       [] {
         // 0x0A 0x03 "abc" is the request id. 0x32 0x00 is field 6 with length 0, the save member,
         // written because a chosen oneof member is present even when empty.
         return make<numerel::ResponseWrapper>([](auto& r) {
           r.set_request_id("abc");
           r.mutable_save();
         });
       },
       bytes({0x0A, 0x03, 0x61, 0x62, 0x63, 0x32, 0x00})},
      {"path units are written one tagged varint each, never packed",
       [] {
         // Each unit takes tag 0x08 (field 1, varint) and one byte, eight bytes in all, hence the
         // outer length 0x08.
         return make<numerel::UndoResponse>([](auto& r) {
           *r.mutable_new_file_path() = units({0x43, 0x3A, 0x5C, 0x61});
         });
       },
       bytes({0x0A, 0x08, 0x08, 0x43, 0x08, 0x3A, 0x08, 0x5C, 0x08, 0x61})},
      {"a present empty path differs from an absent one",
       [] { return make<numerel::UndoResponse>([](auto& r) { r.mutable_new_file_path(); }); },
       bytes({0x0A, 0x00})},
      {"an absent path writes nothing", [] { return std::make_unique<numerel::UndoResponse>(); },
       ""},
      {"defaults write nothing",
       [] {
         // Both values are defaults, so nothing is written.
         return make<numerel::StampSpec>([](auto& s) {
           s.set_location(numerel::BottomCenter);
           s.set_font_size_in_points(0.0f);
         });
       },
       ""},
      {"a NaN size is written",
       [] {
         // 0x1D is field 3 with fixed 32-bit width. The four bytes are the quiet NaN pattern
         // 0x7FC00000, low byte first.
         return make<numerel::StampSpec>(
             [](auto& s) { s.set_font_size_in_points(std::numeric_limits<float>::quiet_NaN()); });
       },
       bytes({0x1D, 0x00, 0x00, 0xC0, 0x7F})},
      {"an unnamed location is written as it is",
       [] {
         // 0x10 is field 2 as a varint. 7 is written even though no enumerator has that value.
         return make<numerel::StampSpec>(
             [](auto& s) { s.set_location(static_cast<numerel::Location>(7)); });
       },
       bytes({0x10, 0x07})},
      {"a negative enumeration value takes ten bytes",
       [] {
         // An enumeration value is sign-extended to 64 bits before it is written, so -1 takes nine
         // 0xFF bytes and a final 0x01.
         return make<numerel::Error>(
             [](auto& e) { e.set_error_code(static_cast<numerel::ErrorCode>(-1)); });
       },
       bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"a Corrupt error without notes is empty",
       [] {
         // Corrupt writes nothing, so it is treated like a default value.
         return std::make_unique<numerel::Error>(Error::from_code(numerel::Corrupt).message());
       },
       ""},
      {"a map entry writes an empty key and an empty value",
       [] {
         // 0x12 0x04 is field 2 with four bytes: the key as 0x0A 0x00 and the value as 0x12 0x00.
         // Each is written even though empty.
         return make<numerel::InitializeFontsRequest>([](auto& r) { (*r.mutable_ttf_path())[""]; });
       },
       bytes({0x12, 0x04, 0x0A, 0x00, 0x12, 0x00})},
      {"a float is four little-endian bytes, a bool the byte 1",
       [] {
         // Fields 1, 2, 4 and 5 come in order: "7" as 0x37, TopRight as 3, 1.0f as 0x3F800000 low
         // byte first after tag 0x25, and true as 0x01.
         return make<numerel::StampSpec>([](auto& s) {
           s.set_text("7");
           s.set_location(numerel::TopRight);
           s.set_distance_in_points(1.0f);
           s.set_dodge(true);
         });
       },
       bytes({0x0A, 0x01, 0x37, 0x10, 0x03, 0x25, 0x00, 0x00, 0x80, 0x3F, 0x28, 0x01})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = c.make();
    EXPECT_EQ(hex(encode(*message)), hex(c.encoding));
    // compute_size must agree with the length that write_to produced.
    EXPECT_EQ(compute_size(*message), c.encoding.size());

    // Read back, the message writes the same bytes again (NaN compares unequal to itself).
    const auto read = std::unique_ptr<google::protobuf::Message>(message->New());
    ASSERT_TRUE(merge_from(*read, testing::as_span(c.encoding)));
    EXPECT_EQ(hex(encode(*read)), hex(c.encoding));
  }
}

// Zero bytes are a valid message, with every field at its default and no member chosen.
TEST(Wire, AnEmptyFrameIsAnEmptyRequest) {
  const auto request = decode<numerel::RequestWrapper>("");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id(), "");
  EXPECT_EQ(request->uri(), "");
  EXPECT_EQ(request->request_case(), numerel::RequestWrapper::REQUEST_NOT_SET);
}

// The first input is the packed form that the desktop's copy writes. The second mixes both forms:
// 0x08 0x41 is one unit, 0x0A 0x02 is a packed run of two, and 0x08 0x44 is one more. All four are
// appended in wire order.
TEST(Wire, ReadsPathUnitsPackedUnpackedAndMixed) {
  const auto desktop =
      decode<numerel::UndoRequest>(bytes({0x0A, 0x06, 0x0A, 0x04, 0x43, 0x3A, 0x5C, 0x61}));
  ASSERT_TRUE(desktop);
  EXPECT_THAT(desktop->file_path().chars(), ::testing::ElementsAre(0x43, 0x3A, 0x5C, 0x61));

  const auto mixed =
      decode<numerel::OsString>(bytes({0x08, 0x41, 0x0A, 0x02, 0x42, 0x43, 0x08, 0x44}));
  ASSERT_TRUE(mixed);
  EXPECT_THAT(mixed->chars(), ::testing::ElementsAre(0x41, 0x42, 0x43, 0x44));
}

// Field 1 is a string, so a varint under its number is not applied; it lands in the unknown
// fields. Writing puts the known field, uri, first and the unknown field after it.
TEST(Wire, KeepsAFieldOfTheWrongWireTypeAsUnknownAndWritesItLast) {
  // id (field 1) as a varint, then uri "a".
  const auto request = decode<numerel::RequestWrapper>(bytes({0x08, 0x05, 0x12, 0x01, 0x61}));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id(), "");
  EXPECT_EQ(request->uri(), "a");
  const auto& unknown = request->GetReflection()->GetUnknownFields(*request);
  ASSERT_EQ(unknown.field_count(), 1);
  EXPECT_EQ(unknown.field(0).number(), 1);
  EXPECT_EQ(unknown.field(0).varint(), 5U);
  EXPECT_EQ(hex(encode(*request)), hex(bytes({0x12, 0x01, 0x61, 0x08, 0x05})));
}

TEST(Wire, ReadingRulesForRepeatedAndUnexpectedValues) {
  // A scalar that comes again replaces the earlier value.
  EXPECT_EQ(decode<numerel::RequestWrapper>(bytes({0x0A, 0x01, 0x61, 0x0A, 0x01, 0x62}))->id(),
            "b");
  // Another oneof member replaces the one set before.
  const auto request = decode<numerel::RequestWrapper>(bytes({0x1A, 0x00, 0x2A, 0x00}));
  // 0x1A 0x00 and 0x2A 0x00 are empty members in fields 3 and 5; field 5, read last, is the one
  // kept.
  EXPECT_EQ(request->request_case(), numerel::RequestWrapper::kStamp);
  // An unnamed enumeration value is kept.
  EXPECT_EQ(decode<numerel::StampSpec>(bytes({0x10, 0x07}))->location(), 7);
  // Any non-zero varint is true.
  EXPECT_TRUE(decode<numerel::StampSpec>(bytes({0x28, 0x02}))->dodge());
}

// The first entry has only a key, so its value is empty. The later "message" entry wins, which
// leaves two entries.
TEST(Wire, ReadsMapEntriesWithMissingOrRepeatedParts) {
  // notes {key: "k"} without a value, then two entries for "message".
  const auto error = decode<numerel::Error>(
      bytes({0x12, 0x03, 0x0A, 0x01, 0x6B,                                                  //
             0x12, 0x0C, 0x0A, 0x07, 'm',  'e', 's', 's', 'a', 'g', 'e', 0x12, 0x01, 0x31,  //
             0x12, 0x0C, 0x0A, 0x07, 'm',  'e', 's', 's', 'a', 'g', 'e', 0x12, 0x01, 0x32}));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->notes().size(), 2U);
  EXPECT_EQ(error->notes().at("k"), "");
  EXPECT_EQ(error->notes().at("message"), "2");

  // Within one entry: value first, an unknown field, then the key twice; the later key holds.
  const auto fonts = decode<numerel::InitializeFontsRequest>(
      bytes({0x12, 0x0B, 0x12, 0x02, 0x08, 0x61, 0x18, 0x05, 0x0A, 0x01, 0x6B, 0x0A, 0x00}));
  // 0x12 0x02 0x08 0x61 is the value, a path with unit 0x61. 0x18 0x05 is field 3, which is
  // skipped. Then come the key "k" and the empty key.
  ASSERT_TRUE(fonts);
  ASSERT_EQ(fonts->ttf_path().size(), 1U);
  EXPECT_EQ(fonts->ttf_path().begin()->first, "");
  EXPECT_THAT(fonts->ttf_path().begin()->second.chars(), ::testing::ElementsAre(0x61));
}

// Every case must fail with a message giving the input's length, for example "3 bytes are no valid
// numerel.RequestWrapper message" for the string that is not UTF-8.
TEST(Wire, RefusesMalformedInput) {
  const std::string eleven_byte_varint =
      bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  // Field 5 spans only the bytes 0x0A 0x05, so the length 5 inside it reaches past that member.
  // 0x02 is field 0 with wire type 2, 0x0C ends group 1 with no start, and 0x1B starts group 3,
  // which never ends.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a string that is not UTF-8", bytes({0x0A, 0x01, 0xFF})},
      {"input ending inside a tag", bytes({0x80})},
      {"input ending inside a varint", bytes({0x40, 0x80})},
      {"input ending inside a fixed-width value", bytes({0x1D, 0x00, 0x00})},
      {"a length beyond the end", bytes({0x0A, 0x05, 0x61})},
      {"a length beyond the enclosing message", bytes({0x2A, 0x02, 0x0A, 0x05, 0x61, 0x62})},
      {"a varint longer than ten bytes", eleven_byte_varint},
      {"a tag longer than five bytes", bytes({0x88, 0x80, 0x80, 0x80, 0x80, 0x00, 0x01})},
      {"field number 0", bytes({0x00})},
      {"field number 0 with a value", bytes({0x02, 0x00})},
      {"wire type 6", bytes({0x0E, 0x00})},
      {"wire type 7", bytes({0x0F, 0x00})},
      {"an end-group without a start", bytes({0x0C})},
      {"a group without its end", bytes({0x1B, 0x08, 0x01})},
  };
  const google::protobuf::LogSilencer quiet;  // the library logs the string that is not UTF-8
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    numerel::RequestWrapper request;
    // The result converts to false on failure and carries an error whose text is checked.
    const auto result = merge_from(request, testing::as_span(c.bytes));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(),
              fmt::format("{} bytes are no valid numerel.RequestWrapper message", c.bytes.size()));
  }
}

// Unknown groups nested `depth` deep inside a request: the only way this schema nests far.
std::string nested_groups(int depth) {
  // Depth 2 gives A3 01 A3 01 A4 01 A4 01, so every start is closed, innermost first.
  std::string out;
  for (int i = 0; i < depth; ++i) out += bytes({0xA3, 0x01});  // field 20, start group
  for (int i = 0; i < depth; ++i) out += bytes({0xA4, 0x01});  // field 20, end group
  return out;
}

// Exactly kNestingLimit nested groups parse; one more is refused.
TEST(Wire, RefusesNestingBeyondTheLimit) {
  numerel::RequestWrapper request;
  EXPECT_TRUE(merge_from(request, testing::as_span(nested_groups(kNestingLimit))));
  EXPECT_FALSE(merge_from(request, testing::as_span(nested_groups(kNestingLimit + 1))));
}

// With another member chosen, take_initialize_fonts returns an empty message and leaves that
// member alone. With initialize_fonts chosen, it returns that member's contents and leaves no
// member chosen.
TEST(Wire, TakeInitializeFontsMovesOnlyThatMember) {
  numerel::RequestWrapper stamp;
  stamp.mutable_stamp()->set_font("Courier");
  const numerel::InitializeFontsRequest nothing = take_initialize_fonts(stamp);
  EXPECT_EQ(nothing.ttc_path_size(), 0);
  EXPECT_TRUE(nothing.ttf_path().empty());
  EXPECT_EQ(stamp.stamp().font(), "Courier");

  numerel::RequestWrapper fonts;
  (*fonts.mutable_initialize_fonts()->mutable_ttf_path())["Times-Roman"] =
      os_string_from_path("Times-New-Roman");
  const numerel::InitializeFontsRequest taken = take_initialize_fonts(fonts);
  EXPECT_EQ(path_from_os_string(taken.ttf_path().at("Times-Roman")), "Times-New-Roman");
  EXPECT_EQ(fonts.request_case(), numerel::RequestWrapper::REQUEST_NOT_SET);
}

}  // namespace
}  // namespace numerlib::server
