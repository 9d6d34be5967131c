/*
 * Gathers small writes in buffer_ and sends them to the file once the next one would overflow 64
 * KiB; flushed_at_ follows the file offset of the buffer's start, so position asks the file once,
 * and a failed write clears it so the file is asked again.
 */
#include "buffered_writer.hpp"

#include "cos/whole_writes.hpp"

namespace quirepdf {

WriteResult BufferedWriter::write_through(std::string_view bytes) {
  auto written = cos::write_all(file_, bytes);
  if (written && flushed_at_)
    *flushed_at_ += bytes.size();
  else
    flushed_at_.reset();
  return written;
}

WriteResult BufferedWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kCapacity) {
    if (auto flushed = flush_buffer(); !flushed) return flushed;
  }
  // A write of at least 64 KiB goes straight to the file; the check above has already emptied the
  // buffer, so bytes stay in order.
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
  if (!flushed_at_) {
    if (auto flushed = flush_buffer(); !flushed) return std::unexpected(std::move(flushed.error()));
    auto at = file_.seek(cos::ReadWriteSeek::SeekFrom::Current, 0);
    if (!at) return at;
    flushed_at_ = *at;
  }
  return *flushed_at_ + buffer_.size();
}

}  // namespace quirepdf
