#pragma once
// PNG predictors after a filter: each row is a filter-type byte and `columns` data bytes;
// the types None, Sub and Up are decoded, every byte counting as one sample.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cos/byte_reader.hpp"
#include "cos/decode_parms.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

class PngPredictor final : public ByteReader {
 public:
  // Rows longer than this are refused: no object or cross-reference stream has them, and the
  // row buffer is allocated up front.
  static constexpr std::uint64_t kMaxRowBytes = std::uint64_t{16} << 20;

  // Fails with InvalidData when `columns` + 1 exceeds kMaxRowBytes.
  static platform::Result<std::unique_ptr<ByteReader>> over(std::unique_ptr<ByteReader> inner,
                                                            std::uint32_t columns);

  // Only over() makes predictors: the row length must have been checked.
  class Key {
    friend class PngPredictor;
    Key() = default;
  };
  PngPredictor(Key, std::unique_ptr<ByteReader> inner, std::size_t row_bytes)
      : inner_(std::move(inner)), row_(row_bytes, 0) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  std::expected<std::optional<unsigned char>, platform::IoError> next_input();

  std::unique_ptr<ByteReader> inner_;
  std::vector<unsigned char> row_;  // row_[0] stays 0, so Sub adds 0 to a row's first byte
  std::size_t at_ = 1;
  bool have_type_ = false;
  unsigned char type_ = 0;
  bool ended_ = false;
  std::optional<platform::IoError> failure_;
};

// The reader to use after a filter: the same one (predictor 1), a TiffPredictor (2) or a
// PngPredictor (10 and above) over it, or an Unimplemented error; anything but 8 bits per
// component is unimplemented too.
platform::Result<std::unique_ptr<ByteReader>> apply_predictor(std::unique_ptr<ByteReader> reader,
                                                              const DecodeParms& parms);

}  // namespace quirepdf::cos
