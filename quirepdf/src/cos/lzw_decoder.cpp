/*
 * Decodes PDF LZW codes with a 4096-entry table, in which each entry holds its prefix code, its
 * length and its last and first bytes, so that a string is rebuilt back to front without a stack.
 * feed gathers input bits and passes each whole code to decode, which adds table entries, widens
 * codes and calls append to write a code's string.
 */
#include "cos/lzw_decoder.hpp"

#include <fmt/format.h>

namespace quirepdf::cos {

LzwDecoder::LzwDecoder(bool early_change) : early_(early_change ? 1 : 0) {
  for (unsigned i = 0; i < 256; ++i) {
    const auto byte = static_cast<char>(i);
    // Codes 0 to 255 are the single bytes, and clear never changes them.
    table_[i] = Entry{0, 1, byte, byte};
  }
}

void LzwDecoder::clear() {
  // Entries from 258 on stay in the table but cannot be reached, because decode rejects codes
  // above next_code_ and defines new entries over them in order.
  next_code_ = kFirstFree;
  width_ = 9;
  previous_.reset();
}

std::expected<void, platform::IoError> LzwDecoder::feed(std::span<const char> input,
                                                        std::string& output) {
  for (char byte : input) {
    // Fewer than width_ bits are held before each byte, at most 11 + 8 = 19, so the 32 bits do not
    // overflow.
    bits_ = (bits_ << 8) | static_cast<unsigned char>(byte);
    bit_count_ += 8;
    while (bit_count_ >= width_) {
      bit_count_ -= width_;
      // With width 9 and 16 bits held, bit_count_ becomes 7 and the code is the top 9 bits.
      const unsigned code = (bits_ >> bit_count_) & ((1U << width_) - 1);
      bits_ &= (1U << bit_count_) - 1;
      if (auto decoded = decode(code, output); !decoded) return decoded;
    }
  }
  return {};
}

void LzwDecoder::append(unsigned code, std::string& output) const {
  const std::size_t start = output.size();
  // The output grows first and is filled from the end along the prefixes: for "abc" it writes c,
  // then b, then a.
  output.resize(start + table_[code].length);
  for (std::size_t at = output.size(); at > start;) {
    output[--at] = table_[code].last;
    code = table_[code].prefix;
  }
}

std::expected<void, platform::IoError> LzwDecoder::decode(unsigned code, std::string& output) {
  if (code == kClear) {
    clear();
    return {};
  }
  if (code == kEndOfData) return {};
  // At the start or after a clear there is no previous string to extend, so only a single byte can
  // follow.
  if (!previous_) {
    if (code >= 256)
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::InvalidData,
                            fmt::format("invalid LZW code {} after a clear", code)));
    append(code, output);
    previous_ = code;
    return {};
  }
  // A code equal to next_code_ is the one about to be defined and is allowed; any higher code is
  // not yet defined.
  if (code > next_code_)
    return std::unexpected(platform::IoError(platform::IoErrorKind::InvalidData,
                                             fmt::format("invalid LZW code {}", code)));
  const Entry& previous = table_[*previous_];
  // The code just being defined (KwKwK) starts with the previous string's first byte.
  const char first = code == next_code_ ? previous.first : table_[code].first;
  // Once the table is full, codes still decode at 12 bits but define nothing.
  if (next_code_ < kTableSize) {
    table_[next_code_] =
        Entry{static_cast<std::uint16_t>(*previous_),
              static_cast<std::uint16_t>(previous.length + 1), first, previous.first};
    ++next_code_;
    // Late change widens once the next free code no longer fits, early change one code before.
    if (next_code_ + early_ >= (1U << width_) && width_ < kMaxWidth) ++width_;
  }
  append(code, output);
  previous_ = code;
  return {};
}

}  // namespace quirepdf::cos
