/*
 * Reads a stream's raw bytes within the bound that stream_length gives, either from the bytes the
 * stream holds or from a file reader the caller has positioned, and can copy a file-backed
 * stream's bytes into memory. A /Length that cannot be read becomes kNoLengthBound and is not an
 * error. The copy grows one string in 64 KiB pieces and asks the request's memory budget before
 * each growth past capacity. The source becomes in-memory only once every piece has been read.
 */
#include "cos/stream_data.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "cos/path_lookup.hpp"
#include "platform/log.hpp"
#include "platform/request_memory.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::stream";
// Raw data moves into memory in pieces of this size, so a wrong /Length costs no more memory
// than the file holds.
constexpr std::size_t kPieceSize = 65536;

}  // namespace

std::uint64_t stream_length(const Stream& stream, ObjectResolver& resolver) {
  // The lookup goes through the resolver, so an indirect /Length is followed; any failure is
  // logged with the rendered dictionary.
  auto length = lookup<std::uint64_t>(resolver, stream.dictionary, ObjectPath{"Length"});
  if (length) return *length;
  LOG_WARN(kTarget, "Error while reading stream's /Length: {}\n{}", length.error().text(),
           display_rendered(stream.dictionary));
  return kNoLengthBound;
}

std::expected<std::size_t, platform::IoError> StreamDataReader::read(std::span<char> buffer) {
  // Bounded by what is left before end_; e.g. end_ 100, position_ 90 and a 64-byte buffer give 10.
  // With kNoLengthBound the buffer size alone decides.
  std::uint64_t wanted = std::min<std::uint64_t>(buffer.size(), end_ - position_);
  std::size_t given = 0;
  if (const auto* held = stream_.source.as_in_memory()) {
    // A /Length longer than the held bytes reads as the end of the data instead of a read past
    // them.
    const std::uint64_t available =
        position_ < held->bytes.size() ? held->bytes.size() - position_ : 0;
    given = static_cast<std::size_t>(std::min(wanted, available));
    if (given > 0) std::memcpy(buffer.data(), held->bytes.data() + position_, given);
  } else {
    if (file_reader_ == nullptr)
      return std::unexpected(platform::IoError(platform::IoErrorKind::InvalidInput,
                                               "file-backed stream read without its file"));
    // At the bound the file reader is not called, so a stream ends exactly at its length.
    if (wanted == 0) return 0;
    // The file reader may give fewer bytes than asked; only those count toward position_.
    auto count = file_reader_->read(buffer.first(static_cast<std::size_t>(wanted)));
    if (!count) return count;
    given = *count;
  }
  position_ += given;
  return given;
}

std::expected<void, platform::IoError> read_into_memory(StreamSource& source, SeekableReader& file,
                                                        std::uint64_t length) {
  const StreamSource::File* in_file = source.as_file();
  // An in-memory source needs nothing: success without touching the file.
  if (in_file == nullptr) return {};
  if (auto sought = file.seek_to(in_file->offset); !sought) return sought;
  std::string bytes;
  std::uint64_t remaining = length;
  while (remaining > 0) {
    // Length 150000 reads pieces of 65536, 65536 and 18928 bytes.
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kPieceSize));
    const std::size_t filled = bytes.size();
    // Many streams may name the same bytes of the file: what they take together is bounded by
    // the request's memory, not by the file.
    if (filled + piece > bytes.capacity() &&
        !platform::request_memory_allows(2 * bytes.capacity() + piece))
      return std::unexpected(platform::request_memory_error());
    // The string grows by the piece first, then the read fills its new tail; a short file fails
    // here and leaves `source` as it was.
    bytes.resize(filled + piece);
    if (auto read = read_exact(file, std::span<char>(bytes).subspan(filled)); !read) return read;
    remaining -= piece;
  }
  // Replaced only after all pieces arrived.
  source = StreamSource::in_memory(std::move(bytes));
  return {};
}

}  // namespace quirepdf::cos
