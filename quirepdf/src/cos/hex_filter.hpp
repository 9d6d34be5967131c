#pragma once
// ASCIIHexDecode: two hexadecimal digits per byte, white space skipped, ">" ends the data.
#include <memory>
#include <optional>

#include "cos/byte_reader.hpp"

namespace quirepdf::cos {

class HexFilter final : public ByteReader {
 public:
  explicit HexFilter(std::unique_ptr<ByteReader> inner) : inner_(std::move(inner)) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  // The next digit's value; none at ">" or the end of the inner data.
  std::expected<std::optional<unsigned>, platform::IoError> next_digit();

  std::unique_ptr<ByteReader> inner_;
  bool ended_ = false;
  std::optional<platform::IoError> failure_;
};

}  // namespace quirepdf::cos
