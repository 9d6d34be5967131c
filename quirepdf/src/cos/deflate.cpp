#include "cos/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quirepdf::cos {
namespace {

// A compressor of the thread, reset between uses: setting one up allocates and clears about
// 256 KiB, which costs far more than compressing one page's small content stream.
class Deflater {
 public:
  explicit Deflater(int level) { ready_ = deflateInit(&stream_, level) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  z_stream* fresh() {
    if (!ready_ || deflateReset(&stream_) != Z_OK) return nullptr;
    return &stream_;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// Small data in one final stored block, as zlib writes it at level 0 with the smallest window:
// header, block header (final, stored), length and its complement, the bytes, Adler-32. Made
// by hand, it spares resetting a compressor for each small stream.
std::string stored_zlib(std::string_view data) {
  const auto length = static_cast<std::uint16_t>(data.size());
  const auto complement = static_cast<std::uint16_t>(~length);
  const uLong checksum =
      adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uInt>(data.size()));
  std::string out;
  out.reserve(data.size() + 11);
  out += "\x18\x19\x01";
  out += static_cast<char>(length & 0xff);
  out += static_cast<char>(length >> 8);
  out += static_cast<char>(complement & 0xff);
  out += static_cast<char>(complement >> 8);
  out += data;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((checksum >> shift) & 0xff);
  return out;
}

platform::IoError deflate_failed() {
  return platform::IoError(platform::IoErrorKind::Other, "deflate failed");
}

}  // namespace

std::expected<std::string, platform::IoError> deflate_bytes(std::string_view data) {
  if (data.size() > std::numeric_limits<uLong>::max() / 2)
    return std::unexpected(platform::IoError(platform::IoErrorKind::OutOfMemory));
  static_assert(kSmallestCompressed <= 0xffff, "one stored block holds small data");
  if (data.size() < kSmallestCompressed) return stored_zlib(data);
  thread_local Deflater compressing(Z_DEFAULT_COMPRESSION);
  z_stream* stream = compressing.fresh();
  if (stream == nullptr) return std::unexpected(deflate_failed());

  // zlib counts in 32 bits: larger data and output go in pieces.
  constexpr std::size_t kPiece = std::numeric_limits<uInt>::max();
  std::string out(deflateBound(stream, static_cast<uLong>(data.size())), '\0');
  std::size_t consumed = 0;
  std::size_t produced = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    const std::size_t in = std::min(data.size() - consumed, kPiece);
    const std::size_t room = std::min(out.size() - produced, kPiece);
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
    stream->avail_in = static_cast<uInt>(in);
    stream->next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream->avail_out = static_cast<uInt>(room);
    status = deflate(stream, consumed + in == data.size() ? Z_FINISH : Z_NO_FLUSH);
    consumed += in - stream->avail_in;
    produced += room - stream->avail_out;
  }
  if (status != Z_STREAM_END) return std::unexpected(deflate_failed());
  out.resize(produced);
  return out;
}

}  // namespace quirepdf::cos
