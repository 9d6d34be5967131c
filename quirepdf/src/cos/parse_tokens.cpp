// The readers of single tokens: numbers, names, strings and keywords.
#include <array>

#include "cos/number_text.hpp"
#include "cos/parser.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

// Numbers up to this long are gathered without an allocation.
constexpr std::size_t kShortNumberText = 64;

// These are bytes a name should write as #xx: controls other than NUL, tab, LF, FF and CR, plus
// every byte from 0x7F up. NUL, tab, LF, FF, CR and space are whitespace, which ends a name
// instead.
constexpr bool should_be_escaped(unsigned char c) {
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c >= 0x7F;
}

// The bytes a name holds as they are, with nothing to decode or warn about: read in runs.
constexpr ParseState::ByteSet kPlainNameBytes = [] {
  // Built at compile time, with one flag for each byte value.
  ParseState::ByteSet plain{};
  for (unsigned c = 0; c < plain.size(); ++c)
    plain[c] = is_regular(static_cast<unsigned char>(c)) && c != '#' &&
               !should_be_escaped(static_cast<unsigned char>(c));
  return plain;
}();

}  // namespace

// Takes every regular byte from here, so "1.5.2" or "12ab" is read as one token; what it means is
// decided afterwards from the gathered text.
ParsedObject parse_number(ParseState& state) {
  constexpr const char* kTarget = "quirepdf::cos::number";
  state.begin_token();
  // The whole token is kept: a number written back unchanged is written as it was read.
  std::array<char, kShortNumberText> kept{};
  std::string long_text;
  std::size_t length = 0;
  bool all_digits = true;
  while (auto c = state.peek()) {
    if (!is_regular(*c)) break;
    if (*c < '0' || *c > '9') all_digits = false;
    if (length < kept.size()) {
      kept[length] = static_cast<char>(*c);
    } else {
      // On the 65th byte the 64 kept bytes are copied into the string, and every later byte is
      // appended there.
      if (long_text.empty()) long_text.assign(kept.data(), kept.size());
      long_text.push_back(static_cast<char>(*c));
    }
    ++length;
    state.advance();
  }
  // A digit run that reaches the end of the input is not reported as an integer, so it cannot
  // become part of an R reference.
  const bool is_integer = all_digits && length > 0 && state.peek().has_value();
  const std::string_view text =
      long_text.empty() ? std::string_view(kept.data(), length) : std::string_view(long_text);
  // Most numbers are short digit runs (object numbers, offsets, counts): up to 18 digits they
  // fit 64 bits and need no general conversion.
  if (all_digits && length > 0 && length <= 18) {
    std::int64_t exact = 0;
    for (const char digit : text) exact = exact * 10 + (digit - '0');
    LOG_TRACE(kTarget, "{}: Parsed {}", state.position_text(), exact);
    return {Object::integer(exact), is_integer};
  }
  // Integers are kept exactly, beyond 64 bits as their text; anything else is a real.
  Object number;
  if (is_integer_text(text)) {
    number = Object::integer_text(text);
  } else if (auto value = parse_number_text(text)) {
    number = Object::real_text(*value, text);
  } else {
    LOG_WARN(kTarget, "{}: Failed to parse number. {}", state.position_text(), value.error());
    // A failed number becomes integer 0 without the integer flag, so it never counts toward "N G
    // R".
    return {Object::integer(0), false};
  }
  LOG_TRACE(kTarget, "{}: Parsed {}", state.position_text(), display_number(number));
  return {std::move(number), is_integer};
}

Name parse_name(ParseState& state) {
  constexpr const char* kTarget = "quirepdf::cos::name";
  state.begin_token();
  state.advance();  // the slash
  std::string bytes;
  while (auto c = state.peek()) {
    // Appends the whole run of plain bytes in one call.
    if (kPlainNameBytes[*c]) {
      state.advance_while(kPlainNameBytes, bytes);
    } else if (*c == '#') {
      state.advance();
      // Given "#G", the '#' is kept as a byte and G is read on the next pass. Given "#4G", byte
      // 0x04 is kept.
      const auto high = state.peek().and_then(hex_value);
      if (!high) {
        bytes.push_back('#');
        LOG_WARN(kTarget, "{}: Expected a hex digit following #.", state.position_text());
        continue;
      }
      state.advance();
      const auto low = state.peek().and_then(hex_value);
      if (!low) {
        bytes.push_back(static_cast<char>(*high));
        LOG_WARN(kTarget, "{}: Expected 2 hex digits following #.", state.position_text());
        continue;
      }
      state.advance();
      // Example: "#41" gives byte 0x41.
      bytes.push_back(static_cast<char>((*high << 4) | *low));
    } else if (!is_regular(*c)) {
      // A delimiter or whitespace ends the name and is left unconsumed.
      break;
    } else {
      bytes.push_back(static_cast<char>(*c));
      state.advance();
      // The byte is kept as it is; only a warning is logged.
      if (should_be_escaped(*c))
        LOG_WARN(kTarget, "{}: Character should have been escaped with a #.",
                 state.position_text());
    }
  }
  Name name(bytes);
  LOG_TRACE(kTarget, "{}: Parsed {}", state.position_text(), display_rendered(name));
  return name;
}

namespace {

constexpr const char* kStringTarget = "quirepdf::cos::string";

// Entered after a backslash: appends what the escape stands for and consumes it. False at the
// end of the input.
bool read_escape(ParseState& state, std::string& bytes) {
  const auto escaped = state.peek();
  if (!escaped) {
    LOG_WARN(kStringTarget, "{}: Bad slash escape in string.", state.position_text());
    return false;
  }
  switch (*escaped) {
    case 'n': bytes.push_back('\n'); break;
    case 'r': bytes.push_back('\r'); break;
    case 't': bytes.push_back('\t'); break;
    case 'b': bytes.push_back('\b'); break;
    case 'f': bytes.push_back('\f'); break;
    case '(':
    case ')':
    case '\\': bytes.push_back(static_cast<char>(*escaped)); break;
    // Backslash then LF appends nothing; the advance at the end consumes the LF.
    case '\n': break;  // the line continues
    // Backslash then CR, or CR LF, appends nothing. The function returns here because both bytes
    // are already consumed.
    case '\r':
      state.advance();
      if (state.peek_is('\n')) state.advance();
      return true;
    default:
      // Takes up to three octal digits, masked to a byte. "\101" gives 65, "\0053" gives 5
      // followed by '3', and "\777" (511) gives 255.
      if (*escaped >= '0' && *escaped <= '7') {
        unsigned value = 0;
        for (int digits = 0; digits < 3; ++digits) {
          const auto d = state.peek();
          if (!d || *d < '0' || *d > '7') break;
          value = value * 8 + (*d - '0');
          state.advance();
        }
        bytes.push_back(static_cast<char>(value & 0xFF));
        // Returns without the final advance, because the digits are consumed and the byte after
        // them belongs to the string.
        return true;
      }
      LOG_WARN(kStringTarget, "{}: Bad slash escape in string.", state.position_text());
      // An unknown escape keeps the byte and drops the backslash.
      bytes.push_back(static_cast<char>(*escaped));
      break;
  }
  state.advance();
  return true;
}

}  // namespace

std::string parse_literal_string(ParseState& state) {
  state.begin_token();
  state.advance();  // the opening parenthesis
  std::size_t depth = 1;
  std::string bytes;
  const auto ended_early = [&] {
    LOG_WARN(kStringTarget, "{}: (string) ended without final )", state.position_text());
  };
  while (true) {
    const auto c = state.peek();
    if (!c) {
      ended_early();
      break;
    }
    // Unescaped parentheses nest, and balanced pairs stay in the string: "(a(b)c)" gives "a(b)c".
    if (*c == ')' && depth == 1) {
      state.advance();
      break;
    }
    if (*c == '\\') {
      state.advance();
      // `read_escape` returns false only when the input ends right after the backslash.
      if (read_escape(state, bytes)) continue;
      ended_early();
      break;
    }
    if (*c == '(') ++depth;
    if (*c == ')') --depth;
    bytes.push_back(static_cast<char>(*c));
    state.advance();
  }
  LOG_TRACE(kStringTarget, "{}\nParsed string length {}: {}", state.position_text(), bytes.size(),
            display_literal_string(bytes));
  return bytes;
}

// Entered after the '<'. Whitespace is skipped, and any other non-hex byte is flagged and ignored.
std::string parse_hex_string(ParseState& state) {
  constexpr const char* kTarget = "quirepdf::cos::string";
  state.begin_token();
  std::string bytes;
  bool bad_characters = false;
  int high = -1;  // the first digit of a pair, while the second is missing
  while (auto c = state.peek()) {
    if (*c == '>') {
      state.advance();
      break;
    }
    if (auto digit = hex_value(*c)) {
      if (high >= 0) {
        bytes.push_back(static_cast<char>((static_cast<unsigned>(high) << 4) | *digit));
        high = -1;
      } else {
        high = static_cast<int>(*digit);
      }
    } else if (!is_whitespace(*c)) {
      bad_characters = true;
    }
    state.advance();
  }
  // An odd count of digits pads the last one with 0: "<ABC>" gives 0xAB 0xC0.
  if (high >= 0) bytes.push_back(static_cast<char>(high << 4));
  if (bad_characters)
    LOG_WARN(kTarget, "{}: Found bad characters in hex string.", state.position_text());
  LOG_TRACE(kTarget, "{}: Parsed {}", state.position_text(), display_hex_string(bytes));
  return bytes;
}

// Compares up to `keyword.size()` regular bytes position by position, then consumes any regular
// bytes that follow. A mismatch such as "nul" or "nullx" only logs a warning; the bytes are
// consumed either way.
void expect_keyword(ParseState& state, std::string_view keyword) {
  constexpr const char* kTarget = "quirepdf::cos";
  state.begin_token();
  std::size_t matched = 0;
  for (char expected : keyword) {
    const auto c = state.peek();
    if (!c || !is_regular(*c)) break;
    if (*c == static_cast<unsigned char>(expected)) ++matched;
    state.advance();
  }
  bool extra = false;
  while (auto c = state.peek()) {
    if (!is_regular(*c)) break;
    extra = true;
    state.advance();
  }
  if (matched < keyword.size() || extra)
    LOG_WARN(kTarget, "{}: Expected {}.", state.position_text(), keyword);
  LOG_TRACE(kTarget, "{}: Parsed {}", state.position_text(), keyword);
}

}  // namespace quirepdf::cos
