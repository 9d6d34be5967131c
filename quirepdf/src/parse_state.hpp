#pragma once
// The parser's input: a byte reader with one byte of look-ahead, a position and a label.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cos/byte_reader.hpp"
#include "platform/io_error.hpp"
#include "platform/request_memory.hpp"

namespace quirepdf {

// PDF byte classes.
constexpr bool is_whitespace(unsigned char c) {
  return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
constexpr bool is_delimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}
constexpr bool is_regular(unsigned char c) { return !is_whitespace(c) && !is_delimiter(c); }
// `text` without the white space at its end.
constexpr std::string_view trim_trailing_whitespace(std::string_view text) {
  while (!text.empty() && is_whitespace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}
// The value of a hexadecimal digit in either case, or none.
constexpr std::optional<unsigned> hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

class ParseState {
 public:
  // Arrays and dictionaries nested deeper than this are refused as invalid data.
  static constexpr unsigned kMaxNesting = 256;

  // Reads the first byte at once. `start` is the input's offset of that byte.
  ParseState(cos::ByteReader& reader, std::string label, std::uint64_t start = 0);
  // Over the document's file, positioned by the caller: the position is the file offset
  // (0 when the reader cannot tell).
  static ParseState over_file(cos::SeekableReader& reader, std::string label) {
    auto offset = reader.offset();
    return ParseState(reader, std::move(label), offset ? *offset : 0);
  }
  // The same, free to read ahead of what it parses, for a reader that nobody reads after the
  // parse: bytes then come a few hundred at a time rather than one by one.
  static ParseState reading_ahead(cos::SeekableReader& reader, std::string label) {
    const std::uint64_t start = reader.offset().value_or(0);
    return ParseState(reader, std::move(label), start, true);
  }
  ParseState(const ParseState&) = delete;
  ParseState& operator=(const ParseState&) = delete;

  std::optional<unsigned char> peek() const { return peeked_; }
  bool peek_is(unsigned char c) const { return peeked_ && *peeked_ == c; }
  std::uint64_t position() const { return position_; }
  const std::string& label() const { return label_; }

  // Consumes the peeked byte and reads the next, adding it to the token text.
  void advance() {
    if (peeked_) ++position_;
    if (!next_from_ahead(true)) read_next(true);
  }
  // The same without adding the new byte to the token text.
  void skip_byte() {
    if (peeked_) ++position_;
    if (!next_from_ahead(false)) read_next(false);
  }
  // Which byte values a run may hold, for `advance_while`.
  using ByteSet = std::array<bool, 256>;
  // Consumes the peeked byte and those after it while they are in `run`, appending them to
  // `out`: the same as `advance` byte by byte, but a run is taken from the read-ahead at once.
  void advance_while(const ByteSet& run, std::string& out);
  // Skips white space and comments.
  void skip_whitespace();
  // Consumes up to out.size() bytes into `out`, the peeked one first, in one read rather than
  // byte by byte, and peeks the byte after them. Returns how many it took: fewer only at the
  // end of the input or on a read failure.
  std::size_t take(std::span<char> out);
  // Starts a token with the peeked byte.
  void begin_token();
  // The peeked byte and the bytes read ahead after it, for a reader that matches a few tokens at
  // once; empty when nothing is read ahead.
  std::string_view buffered() const {
    if (!ahead_ || !peeked_ || failure_ || ahead_->at == 0) return {};
    return {ahead_->bytes.data() + ahead_->at - 1, ahead_->end - ahead_->at + 1};
  }
  // Consumes the first `count` bytes of `buffered()`, fewer than it holds so that one is left to
  // peek. The token text becomes the bytes from `token_start` to the new peeked one, as when
  // the last token started there and was read byte by byte.
  void consume_buffered(std::size_t count, std::size_t token_start);

  // "{label}:{position} {token text}", for messages.
  std::string position_text() const;

  // A read failure or refused input ends the input; the readers report it as their result.
  const std::optional<platform::IoError>& failure() const { return failure_; }

  // Arrays are read and checked as usual but kept empty, for a reader that wants only the
  // other values of an object.
  void skim_arrays() { keep_arrays_ = false; }
  bool keeps_arrays() const { return keep_arrays_; }

  // Counts one more level of nesting; false (and the input ends) when it is too deep.
  bool enter_nesting();
  // False (and the input ends) once the request has taken more memory than it may; asked for
  // each object parsed, as parsed objects take many times the text they come from.
  bool within_memory() {
    if (!platform::request_memory_exceeded()) [[likely]]
      return true;
    stop(platform::request_memory_error());
    return false;
  }
  // The same before taking `more` bytes at once.
  bool within_memory(std::size_t more) {
    if (platform::request_memory_allows(more)) return true;
    stop(platform::request_memory_error());
    return false;
  }
  void leave_nesting() { --nesting_; }

 private:
  ParseState(cos::ByteReader& reader, std::string label, std::uint64_t start, bool read_ahead);
  void read_next(bool keep_in_token);
  // Peeks the next byte straight from the read-ahead when it holds one, the common case, kept
  // inline since the parsers take every byte through here; false leaves it to `read_next`.
  bool next_from_ahead(bool keep_in_token) {
    if (!ahead_ || ahead_->at == ahead_->end || failure_) return false;
    const char byte = ahead_->bytes[ahead_->at++];
    peeked_ = static_cast<unsigned char>(byte);
    if (keep_in_token && token_.size() < kMaxTokenText) token_.push_back(byte);
    return true;
  }
  // The next byte from the reader, through the read-ahead when there is one.
  std::expected<std::size_t, platform::IoError> read_byte(char& byte);
  void stop(platform::IoError error);

  // The token text only serves messages; a huge string token need not be kept twice.
  static constexpr std::size_t kMaxTokenText = 4096;
  static constexpr std::size_t kAhead = 512;
  struct Ahead {
    std::array<char, kAhead> bytes;
    std::size_t at = 0;
    std::size_t end = 0;
  };

  cos::ByteReader& reader_;
  std::string label_;
  std::uint64_t position_;
  std::optional<unsigned char> peeked_;
  std::string token_;
  std::optional<platform::IoError> failure_;
  unsigned nesting_ = 0;
  bool keep_arrays_ = true;
  std::unique_ptr<Ahead> ahead_;  // only when reading ahead
};

}  // namespace quirepdf
