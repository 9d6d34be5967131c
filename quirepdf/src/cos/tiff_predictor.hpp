#pragma once
// The TIFF predictor (2) after a filter, for 8 bits per component: each byte of a row of
// `columns` x `colors` bytes adds the byte one pixel (`colors` bytes) before it in its row.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cos/byte_reader.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

class TiffPredictor final : public ByteReader {
 public:
  // Fails with InvalidData when a row would be longer than PngPredictor::kMaxRowBytes.
  static platform::Result<std::unique_ptr<ByteReader>> over(std::unique_ptr<ByteReader> inner,
                                                            std::uint32_t columns,
                                                            std::uint32_t colors);

  class Key {
    friend class TiffPredictor;
    Key() = default;
  };
  TiffPredictor(Key, std::unique_ptr<ByteReader> inner, std::size_t row_bytes, std::size_t pixel)
      : inner_(std::move(inner)), row_(row_bytes, 0), pixel_(pixel) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  std::unique_ptr<ByteReader> inner_;
  std::vector<unsigned char> row_;
  std::size_t pixel_;  // bytes a pixel
  std::size_t at_ = 0;
};

}  // namespace quirepdf::cos
