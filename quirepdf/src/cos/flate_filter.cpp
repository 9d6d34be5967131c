#include "cos/flate_filter.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "cos/adler32.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
struct FlateFilter::Decoder {
  z_stream zlib{};
  std::array<unsigned char, 8192> input;  // read into before each use
};

namespace {

using platform::IoError;
using platform::IoErrorKind;

// Raw DEFLATE with the largest window: the zlib header has been read, the trailer is ours.
constexpr int kRawWindowBits = -15;
// Enough for a filter chain with a second FlateDecode, or an object stream read meanwhile.
constexpr std::size_t kSpareDecoders = 2;

// The thread's decoders that filters have finished with, ready for a reset.
class SpareDecoders {
 public:
  SpareDecoders() = default;
  SpareDecoders(const SpareDecoders&) = delete;
  SpareDecoders& operator=(const SpareDecoders&) = delete;
  ~SpareDecoders() {
    for (auto& decoder : spares_) inflateEnd(&decoder->zlib);
  }

  // A decoder in its starting state; null when zlib cannot make one.
  std::unique_ptr<FlateFilter::Decoder> take() {
    while (!spares_.empty()) {
      std::unique_ptr<FlateFilter::Decoder> decoder = std::move(spares_.back());
      spares_.pop_back();
      z_stream& zlib = decoder->zlib;
      if (inflateReset2(&zlib, kRawWindowBits) == Z_OK) {
        // A reset leaves the buffers of the last use, which are gone.
        zlib.next_in = nullptr;
        zlib.avail_in = 0;
        zlib.next_out = nullptr;
        zlib.avail_out = 0;
        return decoder;
      }
      inflateEnd(&zlib);
    }
    auto decoder = std::make_unique<FlateFilter::Decoder>();
    if (inflateInit2(&decoder->zlib, kRawWindowBits) != Z_OK) return nullptr;
    return decoder;
  }
  void give_back(std::unique_ptr<FlateFilter::Decoder> decoder) {
    if (spares_.size() < kSpareDecoders) {
      spares_.push_back(std::move(decoder));
      return;
    }
    inflateEnd(&decoder->zlib);
  }

 private:
  std::vector<std::unique_ptr<FlateFilter::Decoder>> spares_;
};

thread_local SpareDecoders spare_decoders;

std::uint32_t big_endian(const std::array<unsigned char, 4>& bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace

std::expected<std::unique_ptr<ByteReader>, IoError> FlateFilter::open(
    std::unique_ptr<ByteReader> inner) {
  std::array<char, 2> header{};
  if (auto read = read_exact(*inner, header); !read)
    return std::unexpected(std::move(read.error()));
  const unsigned cmf = static_cast<unsigned char>(header[0]);
  const unsigned flg = static_cast<unsigned char>(header[1]);
  if ((cmf * 256 + flg) % 31 != 0)
    return std::unexpected(IoError::invalid_data(fmt::format(
        "Inconsistent ZLIB check bits: `CMF({}) * 256 + FLG({})` must be a multiple of 31", cmf,
        flg)));
  if ((cmf & 0x0F) != 8)
    return std::unexpected(IoError::invalid_data(fmt::format(
        "Compression methods other than DEFLATE(8) are unsupported: method={}", cmf & 0x0F)));
  if ((cmf >> 4) > 7)
    return std::unexpected(
        IoError::invalid_data(fmt::format("CINFO above 7 are not allowed: value={}", cmf >> 4)));
  if ((flg & 0x20) != 0) {
    std::array<char, 4> id{};
    if (auto read = read_exact(*inner, id); !read) return std::unexpected(std::move(read.error()));
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), id.data(), id.size());
    return std::unexpected(IoError::invalid_data(fmt::format(
        "Preset dictionaries are not supported: dictionary_id=0x{:X}", big_endian(bytes))));
  }
  auto filter = std::make_unique<FlateFilter>(Key(), std::move(inner));
  filter->decoder_ = spare_decoders.take();
  if (!filter->decoder_)
    return std::unexpected(IoError(IoErrorKind::OutOfMemory, "cannot start the DEFLATE decoder"));
  filter->zlib_ = &filter->decoder_->zlib;
  filter->input_ = filter->decoder_->input;
  return filter;
}

FlateFilter::FlateFilter(Key, std::unique_ptr<ByteReader> inner) : inner_(std::move(inner)) {}

FlateFilter::~FlateFilter() {
  if (decoder_) spare_decoders.give_back(std::move(decoder_));
}

std::expected<void, IoError> FlateFilter::fill_input() {
  auto count = inner_->read(std::span<char>(reinterpret_cast<char*>(input_.data()), input_.size()));
  if (!count) return std::unexpected(std::move(count.error()));
  zlib_->next_in = input_.data();
  zlib_->avail_in = static_cast<uInt>(*count);
  if (*count == 0) input_ended_ = true;
  return {};
}

std::size_t FlateFilter::end_early() {
  if (!ended_early_)
    LOG_ERROR("quirepdf::cos::flatefilter", "Unexpected end of stream in flate filter.");
  ended_early_ = true;
  state_ = State::Done;
  return 0;
}

std::expected<std::size_t, IoError> FlateFilter::check_trailer() {
  state_ = State::Done;
  std::array<unsigned char, 4> stored{};
  std::size_t have = 0;
  while (have < stored.size()) {
    if (zlib_->avail_in == 0) {
      if (input_ended_) return end_early();
      if (auto filled = fill_input(); !filled) {
        if (filled.error().kind() == IoErrorKind::UnexpectedEof) return end_early();
        return std::unexpected(std::move(filled.error()));
      }
      continue;
    }
    const std::size_t take = std::min<std::size_t>(stored.size() - have, zlib_->avail_in);
    std::memcpy(stored.data() + have, zlib_->next_in, take);
    have += take;
    zlib_->next_in += take;
    zlib_->avail_in -= static_cast<uInt>(take);
  }
  if (big_endian(stored) != adler_)
    return std::unexpected(IoError::invalid_data(fmt::format(
        "Adler32 checksum mismatched: value={}, expected={}", adler_, big_endian(stored))));
  return 0;
}

std::expected<std::size_t, IoError> FlateFilter::read(std::span<char> buffer) {
  if (failure_) return std::unexpected(*failure_);
  if (buffer.empty() || state_ == State::Done) return 0;
  if (state_ == State::Checksum) return check_trailer();
  // zlib counts in uInt; a larger buffer is simply filled in part.
  const auto size = static_cast<uInt>(std::min<std::size_t>(buffer.size(), 1U << 30));
  while (true) {
    // zlib is asked first: bits it already holds may still give bytes when no input is left.
    zlib_->next_out = reinterpret_cast<Bytef*>(buffer.data());
    zlib_->avail_out = size;
    const uInt input_before = zlib_->avail_in;
    // Z_FINISH: a stream that ends within this buffer (a page's content mostly does) is not
    // copied into zlib's window as well. One that does not goes on as with Z_NO_FLUSH, but
    // every call that does not end the stream says Z_BUF_ERROR, progress or not.
    const int status = inflate(zlib_, Z_FINISH);
    const uInt produced = size - zlib_->avail_out;
    adler_ = adler32_update(
        adler_, std::span(reinterpret_cast<const unsigned char*>(buffer.data()), produced));
    switch (status) {
      case Z_STREAM_END:
        state_ = State::Checksum;
        if (produced > 0) return produced;
        return check_trailer();
      case Z_OK:
      case Z_BUF_ERROR:
        if (produced > 0) return produced;
        if (zlib_->avail_in > 0) {
          // Input consumed without output yet.
          if (zlib_->avail_in != input_before) continue;
          failure_ = IoError(IoErrorKind::InvalidData, "corrupt deflate stream");
          break;
        }
        if (input_ended_) return end_early();
        if (auto filled = fill_input(); !filled) {
          if (filled.error().kind() == IoErrorKind::UnexpectedEof) return end_early();
          return std::unexpected(std::move(filled.error()));
        }
        continue;
      case Z_MEM_ERROR:
        failure_ = IoError(IoErrorKind::OutOfMemory, "out of memory in the DEFLATE decoder");
        break;
      default:
        failure_ = IoError(IoErrorKind::InvalidData,
                           zlib_->msg != nullptr ? zlib_->msg : "corrupt deflate stream");
        break;
    }
    // The bytes decoded before the error are given first.
    if (produced > 0) return produced;
    return std::unexpected(*failure_);
  }
}

}  // namespace quirepdf::cos
