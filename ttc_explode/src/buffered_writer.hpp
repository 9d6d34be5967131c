#pragma once
// Gathers small writes into one 8 KiB buffer; larger ones go straight to the file.
#include <expected>
#include <string_view>
#include <vector>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace ttc_explode {

class BufferedWriter {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024;

  explicit BufferedWriter(platform::File& file) : file_(file) { buffer_.reserve(kBufferSize); }

  std::expected<void, platform::IoError> write(std::string_view bytes);
  // Writes out what is buffered. Not done on destruction, where an error would be lost.
  std::expected<void, platform::IoError> flush();

 private:
  platform::File& file_;
  std::vector<char> buffer_;
};

}  // namespace ttc_explode
