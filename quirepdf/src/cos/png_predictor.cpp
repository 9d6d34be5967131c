/*
 * Undoes PNG row prediction as a ByteReader that pulls its input one byte at a time from the inner
 * reader. State carries across read calls. row_ holds the decoded bytes of the current row, and
 * these are still the previous row's bytes where not yet overwritten, which Up needs. at_ is the
 * column, and have_type_ tells whether the row's filter-type byte has been taken. ended_ and
 * failure_ keep an end or an error in place for every later call. apply_predictor picks this
 * reader, a TiffPredictor, or the input unchanged from the decode parameters.
 */
#include "cos/png_predictor.hpp"

#include <fmt/format.h>

#include "cos/pdf_error.hpp"
#include "cos/tiff_predictor.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"

namespace quirepdf::cos {

platform::Result<std::unique_ptr<ByteReader>> PngPredictor::over(std::unique_ptr<ByteReader> inner,
                                                                 std::uint32_t columns) {
  // A row is one type byte plus the data bytes, so /Columns 4 gives 5. Saturation keeps the
  // largest column count from wrapping.
  const std::uint64_t row_bytes = platform::saturating_add(columns, 1);
  if (row_bytes > kMaxRowBytes) {
    std::string text = fmt::format("PNG predictor rows of {} bytes are too long", row_bytes);
    LOG_ERROR("quirepdf::cos::predictor", "{}", text);
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidData, std::move(text)));
  }
  return std::make_unique<PngPredictor>(Key(), std::move(inner),
                                        static_cast<std::size_t>(row_bytes));
}

// Yields nullopt at the end of the input and passes a read error through.
std::expected<std::optional<unsigned char>, platform::IoError> PngPredictor::next_input() {
  char byte = 0;
  auto count = inner_->read(std::span<char>(&byte, 1));
  if (!count) return std::unexpected(std::move(count.error()));
  if (*count == 0) return std::nullopt;
  return static_cast<unsigned char>(byte);
}

std::expected<std::size_t, platform::IoError> PngPredictor::read(std::span<char> buffer) {
  // With /Columns 0 every row is a lone filter-type byte: there are no data.
  if (row_.size() == 1) return 0;
  std::size_t filled = 0;
  // The loop stops when the buffer is full, at the end, or after a failure. at_ and have_type_ let
  // the next call resume in the middle of a row.
  while (filled < buffer.size() && !ended_ && !failure_) {
    if (!have_type_) {
      auto type = next_input();
      if (!type) {
        failure_ = std::move(type.error());
        break;
      }
      // The input ended where a row would begin, which is a regular end.
      if (!*type) {
        ended_ = true;
        break;
      }
      type_ = **type;
      have_type_ = true;
    }
    auto input = next_input();
    if (!input) {
      failure_ = std::move(input.error());
      break;
    }
    // The input ended inside a row: the bytes already decoded are kept, and the partial row ends
    // the data.
    if (!*input) {
      ended_ = true;
      break;
    }
    const unsigned char x = **input;
    unsigned char value = 0;
    switch (type_) {
      case 0: value = x; break;
      // Sub adds the decoded byte to the left, and the first column adds row_[0], which is 0. Sums
      // wrap modulo 256, so 250 plus 10 gives 4.
      case 1: value = static_cast<unsigned char>(x + row_[at_ - 1]); break;
      // row_[at_] still holds the byte above, because it is overwritten only after decoding. A
      // previous 10 plus an input of 5 gives 15. The first row sees zeros.
      case 2: value = static_cast<unsigned char>(x + row_[at_]); break;
      default:
        LOG_ERROR("quirepdf::cos::predictor", "unimplemented PNG decoder {}", type_);
        failure_ = platform::IoError(platform::IoErrorKind::Other);
        // The loop condition now sees failure_ and stops. The byte just read is dropped.
        continue;
    }
    row_[at_] = value;
    buffer[filled++] = static_cast<char>(value);
    // The row is complete, so the next input byte is a new row's filter type.
    if (++at_ == row_.size()) {
      at_ = 1;
      have_type_ = false;
    }
  }
  // An error is reported only when nothing was delivered. Bytes decoded before it are returned
  // first, and the next call, which decodes nothing, returns the kept failure.
  if (filled == 0 && failure_) return std::unexpected(*failure_);
  return filled;
}

platform::Result<std::unique_ptr<ByteReader>> apply_predictor(std::unique_ptr<ByteReader> reader,
                                                              const DecodeParms& parms) {
  // Only 8 bits per component is handled. With 16 bits, or with predictors 3 to 9, the
  // Unimplemented error below is returned.
  if (parms.bits_per_component == 8) {
    if (parms.predictor == 1) return reader;
    if (parms.predictor == 2)
      return TiffPredictor::over(std::move(reader), parms.columns, parms.colors);
    // The PNG predictors 10 and above all decode alike, because each row names its own filter
    // type.
    if (parms.predictor >= 10) return PngPredictor::over(std::move(reader), parms.columns);
  }
  const std::string feature = "/Predictor " + parms.debug();
  LOG_ERROR("quirepdf::cos::stream", "Unimplemented {}", feature);
  return platform::fail(PdfError::unimplemented(feature));
}

}  // namespace quirepdf::cos
