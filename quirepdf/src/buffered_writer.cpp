#include "buffered_writer.hpp"

#include "cos/whole_writes.hpp"

namespace quirepdf {

WriteResult BufferedWriter::write_through(std::string_view bytes) {
  return cos::write_all(file_, bytes);
}

WriteResult BufferedWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kCapacity) {
    if (auto flushed = flush_buffer(); !flushed) return flushed;
  }
  if (bytes.size() >= kCapacity) return write_through(bytes);
  buffer_.append(bytes);
  return {};
}

WriteResult BufferedWriter::flush_buffer() {
  if (buffer_.empty()) return {};
  auto written = write_through(buffer_);
  // Bytes that failed are dropped: the caller cuts a failed update back anyway.
  buffer_.clear();
  return written;
}

WriteResult BufferedWriter::flush() {
  if (auto flushed = flush_buffer(); !flushed) return flushed;
  return file_.flush();
}

std::expected<std::uint64_t, platform::IoError> BufferedWriter::position() {
  if (auto flushed = flush_buffer(); !flushed) return std::unexpected(std::move(flushed.error()));
  return file_.seek(cos::ReadWriteSeek::SeekFrom::Current, 0);
}

}  // namespace quirepdf
