#include "cos/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace quirepdf::cos {
namespace {

// Below this size data is stored, not compressed: a compressed block of a few hundred bytes
// (a page's stamp, say) comes out no smaller, for its Huffman tables, while building those
// tables costs several times more than the rest of the page's stamp.
constexpr std::size_t kSmallestCompressed = 256;

// A compressor of the thread, reset between uses: setting one up allocates and clears about
// 256 KiB, which costs far more than compressing one page's small content stream.
class Deflater {
 public:
  // Stored blocks search nothing, so the storing one has the smallest window and hash table
  // (each reset clears the table).
  explicit Deflater(int level) {
    ready_ = level == Z_NO_COMPRESSION
                 ? deflateInit2(&stream_, level, Z_DEFLATED, 9, 1, Z_DEFAULT_STRATEGY) == Z_OK
                 : deflateInit(&stream_, level) == Z_OK;
  }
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

platform::IoError deflate_failed() {
  return platform::IoError(platform::IoErrorKind::Other, "deflate failed");
}

}  // namespace

std::expected<std::string, platform::IoError> deflate_bytes(std::string_view data) {
  if (data.size() > std::numeric_limits<uLong>::max() / 2)
    return std::unexpected(platform::IoError(platform::IoErrorKind::OutOfMemory));
  thread_local Deflater compressing(Z_DEFAULT_COMPRESSION);
  thread_local Deflater storing(Z_NO_COMPRESSION);
  z_stream* stream = (data.size() < kSmallestCompressed ? storing : compressing).fresh();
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
