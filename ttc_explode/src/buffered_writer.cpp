/*
 * Appends small writes to one buffer and sends larger ones straight to the file, flushing what is
 * buffered first so that bytes reach the file in the order they were given.
 */
#include "buffered_writer.hpp"

namespace ttc_explode {

std::expected<void, platform::IoError> BufferedWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  if (bytes.size() >= kBufferSize) return file_.write_all(bytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

std::expected<void, platform::IoError> BufferedWriter::flush() {
  auto written = file_.write_all(std::string_view(buffer_.data(), buffer_.size()));
  buffer_.clear();
  return written;
}

}  // namespace ttc_explode
