#pragma once
// A stream's raw (still encoded) bytes: the /Length bound, reading them, and moving them from
// the file into memory.
#include <cstdint>
#include <expected>
#include <limits>
#include <span>

#include "cos/byte_reader.hpp"
#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

// A length that sets no bound: a file-backed stream is read up to the end of the file.
inline constexpr std::uint64_t kNoLengthBound = std::numeric_limits<std::uint64_t>::max();

// The stream's /Length as an unsigned count; when it cannot be read (missing, not a number, a
// reference to null) a warning is logged and the result is kNoLengthBound. Never fails.
std::uint64_t stream_length(const Stream& stream, ObjectResolver& resolver);

// Reads one stream's raw bytes, never at or beyond `length`. A file-backed stream reads from
// `file_reader`, which the caller has positioned at the stream's first data byte; an in-memory
// stream never reads past its held bytes.
class StreamDataReader final : public ByteReader {
 public:
  StreamDataReader(const Stream& stream, ByteReader* file_reader, std::uint64_t length)
      : stream_(stream), file_reader_(file_reader), end_(length) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  const Stream& stream_;
  ByteReader* file_reader_;
  std::uint64_t position_ = 0;
  std::uint64_t end_;
};

// Turns a file-backed source into an in-memory one holding exactly `length` raw bytes from
// the file; an in-memory source is left as it is. On failure (a file shorter than the length
// gives UnexpectedEof) the source stays file-backed.
std::expected<void, platform::IoError> read_into_memory(StreamSource& source, SeekableReader& file,
                                                        std::uint64_t length);

}  // namespace quirepdf::cos
