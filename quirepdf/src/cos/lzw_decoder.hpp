#pragma once
// The LZW code of PDF streams: codes packed most significant bit first, 9 bits wide at first
// and at most 12, 256 clears the table, 257 marks the end of data. The decoder takes input in
// any pieces and keeps the bits of an unfinished code for the next piece.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "platform/io_error.hpp"

namespace quirepdf::cos {

class LzwDecoder {
 public:
  // With early change the code width grows one code earlier than without (/EarlyChange 1,
  // the default of PDF).
  explicit LzwDecoder(bool early_change);

  // Decodes every whole code in `input`, appending the bytes to `output`. The end-of-data
  // code gives nothing and does not stop the decoder: the data end where the input ends.
  std::expected<void, platform::IoError> feed(std::span<const char> input, std::string& output);

 private:
  static constexpr unsigned kClear = 256;
  static constexpr unsigned kEndOfData = 257;
  static constexpr unsigned kFirstFree = 258;
  static constexpr unsigned kTableSize = 4096;
  static constexpr unsigned kMaxWidth = 12;

  struct Entry {
    std::uint16_t prefix;  // the code of the string without its last byte
    std::uint16_t length;
    char last;
    char first;
  };

  std::expected<void, platform::IoError> decode(unsigned code, std::string& output);
  void clear();
  void append(unsigned code, std::string& output) const;

  std::array<Entry, kTableSize> table_{};
  unsigned next_code_ = kFirstFree;
  unsigned width_ = 9;
  unsigned early_;
  std::optional<unsigned> previous_;
  std::uint32_t bits_ = 0;  // pending input bits, the oldest highest
  unsigned bit_count_ = 0;
};

}  // namespace quirepdf::cos
