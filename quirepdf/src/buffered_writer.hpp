#pragma once
// Writes to a document's file through a buffer of 64 KiB: an update of a few thousand pages
// goes out in a dozen writes, which cost less than the fresh memory that a buffer holding all
// of it takes (and the copy of it that the update's journal holds back until the first write).
// The position is asked of the file once, then counted.
#include <cstdint>
#include <optional>
#include <string>

#include "byte_sink.hpp"
#include "cos/read_write_seek.hpp"

namespace quirepdf {

class BufferedWriter final : public ByteSink {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  explicit BufferedWriter(cos::ReadWriteSeek& file) : file_(file) { buffer_.reserve(kCapacity); }
  // One more attempt to write what is still buffered; its failure is ignored.
  ~BufferedWriter() override { (void)flush_buffer(); }
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  WriteResult write(std::string_view bytes) override;
  // The buffered bytes go to the file.
  WriteResult flush_buffer();
  // The buffered bytes go to the file, and the file is flushed.
  WriteResult flush();
  // The file offset of the next byte written. The writer must be the file's only user
  // meanwhile; after a failed write the file is asked again.
  std::expected<std::uint64_t, platform::IoError> position();

 private:
  WriteResult write_through(std::string_view bytes);

  cos::ReadWriteSeek& file_;
  std::string buffer_;
  // The file offset of the buffer's first byte, once known.
  std::optional<std::uint64_t> flushed_at_;
};

}  // namespace quirepdf
