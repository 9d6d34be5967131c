/*
 * Undoes TIFF predictor 2 as bytes are read. `over` checks the row length and either hands back
 * the inner reader untouched or wraps it. Each read decodes in place, adding the decoded byte one
 * pixel earlier in the same row. row_ and at_ carry the current row across calls, so rows may span
 * reads.
 */
#include "cos/tiff_predictor.hpp"

#include <fmt/format.h>

#include "cos/png_predictor.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"

namespace quirepdf::cos {

platform::Result<std::unique_ptr<ByteReader>> TiffPredictor::over(std::unique_ptr<ByteReader> inner,
                                                                  std::uint32_t columns,
                                                                  std::uint32_t colors) {
  // Saturating, so a product too large for 64 bits still exceeds the limit instead of wrapping
  // below it.
  const std::uint64_t row_bytes = platform::saturating_mul(std::uint64_t{columns}, colors);
  if (row_bytes > PngPredictor::kMaxRowBytes) {
    std::string text = fmt::format("TIFF predictor rows of {} bytes are too long", row_bytes);
    LOG_ERROR("quirepdf::cos::predictor", "{}", text);
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidData, std::move(text)));
  }
  // No bytes a row: nothing to predict, the data pass as they are.
  if (row_bytes == 0 || colors == 0) return inner;
  return std::make_unique<TiffPredictor>(Key(), std::move(inner),
                                         static_cast<std::size_t>(row_bytes), colors);
}

std::expected<std::size_t, platform::IoError> TiffPredictor::read(std::span<char> buffer) {
  auto count = inner_->read(buffer);
  if (!count) return count;
  for (std::size_t i = 0; i < *count; ++i) {
    auto value = static_cast<unsigned char>(buffer[i]);
    // The first pixel_ bytes of a row pass as they are; with 3 colors, byte 5 adds decoded byte 2,
    // modulo 256.
    if (at_ >= pixel_) value = static_cast<unsigned char>(value + row_[at_ - pixel_]);
    row_[at_] = value;
    buffer[i] = static_cast<char>(value);
    // row_ is never cleared between rows: every byte read at at_ - pixel_ was already written
    // earlier in the same row.
    if (++at_ == row_.size()) at_ = 0;
  }
  return count;
}

}  // namespace quirepdf::cos
