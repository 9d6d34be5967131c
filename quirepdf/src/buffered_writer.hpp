#pragma once
// Writes to a document's file through an 8192-byte buffer. Asking for the position flushes
// the buffer and asks the file.
#include <cstdint>
#include <string>

#include "byte_sink.hpp"
#include "cos/read_write_seek.hpp"

namespace quirepdf {

class BufferedWriter final : public ByteSink {
 public:
  static constexpr std::size_t kCapacity = 8192;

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
  std::expected<std::uint64_t, platform::IoError> position();

 private:
  WriteResult write_through(std::string_view bytes);

  cos::ReadWriteSeek& file_;
  std::string buffer_;
};

}  // namespace quirepdf
