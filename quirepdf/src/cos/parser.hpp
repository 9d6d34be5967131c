#pragma once
// Reads PDF syntax into objects. Reading is lenient: what can be repaired or skipped is logged
// as a warning. Readers start at the peeked byte and stop at the first byte after what they
// consumed. A read failure or input nested too deeply ends the input, and the readers that
// return a result report it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cos/byte_reader.hpp"
#include "cos/object.hpp"
#include "parse_state.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

template <class T>
using ParseResult = std::expected<T, platform::IoError>;

struct ParsedObject {
  Object object;
  // True only for a number whose token is ASCII digits alone and that more input follows.
  bool is_integer;
};

struct IndirectObject {
  Id id;
  Object object;
};

struct Header {
  std::uint64_t offset;  // of the "%" within the bytes read
  std::uint8_t major;
  std::uint8_t minor;
};

ParseResult<std::optional<ParsedObject>> parse_object(ParseState& state);
ParseResult<Array> parse_objects(ParseState& state);
// As parse_objects, but a failure of the input ends it like the end of the data, keeping what
// was read before (decoded object streams).
Array parse_objects_until_failure(ParseState& state);
ParseResult<IndirectObject> parse_indirect_object(ParseState& state);
ParseResult<Dictionary> parse_trailer(ParseState& state);

// The single-token readers; each is entered at its opening byte. A number is an integer (of
// 64 bits, or beyond them its text) or a real.
ParsedObject parse_number(ParseState& state);
Name parse_name(ParseState& state);
std::string parse_literal_string(ParseState& state);
// Entered at the first byte after "<".
std::string parse_hex_string(ParseState& state);
// Consumes the keyword's token whatever it holds, warning when it is not the keyword.
void expect_keyword(ParseState& state, std::string_view keyword);

// Finds "%PDF-" with its version in the first 4096 bytes.
std::optional<Header> detect_header(ByteReader& reader);

}  // namespace quirepdf::cos
