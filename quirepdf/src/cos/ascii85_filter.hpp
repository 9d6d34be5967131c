#pragma once
// ASCII85Decode: groups of five digits "!".."u" give four bytes, "z" four zero bytes, and "~"
// or the end of the input ends the data after the last partial group.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "cos/byte_reader.hpp"

namespace quirepdf::cos {

class Ascii85Filter final : public ByteReader {
 public:
  explicit Ascii85Filter(std::unique_ptr<ByteReader> inner) : inner_(std::move(inner)) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  // Reads input until some bytes are decoded, the data are done, or a failure.
  std::expected<void, platform::IoError> decode_more();
  // Decodes the gathered digits of a group (2 to 5) into held bytes.
  void finish_group();

  std::unique_ptr<ByteReader> inner_;
  std::array<unsigned, 5> digits_{};
  std::size_t digit_count_ = 0;
  std::array<char, 4> held_{};  // decoded, not yet given
  std::size_t held_at_ = 0;
  std::size_t held_end_ = 0;
  bool done_ = false;
  std::optional<platform::IoError> failure_;
};

}  // namespace quirepdf::cos
