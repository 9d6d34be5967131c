#pragma once
// RunLengthDecode: a length byte, then that many bytes plus one (0-127) or one byte repeated
// 257 minus the length times (129-255); 128 ends the data.
#include <array>
#include <memory>
#include <optional>

#include "cos/byte_reader.hpp"

namespace quirepdf::cos {

class RunLengthFilter final : public ByteReader {
 public:
  explicit RunLengthFilter(std::unique_ptr<ByteReader> inner) : inner_(std::move(inner)) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  // Reads the next length byte and what it stands for; false at the end of the data.
  std::expected<bool, platform::IoError> next_run();

  std::unique_ptr<ByteReader> inner_;
  std::array<char, 128> literal_{};  // the bytes of a literal run
  std::size_t literal_left_ = 0;     // of a literal run, from the end of `literal_`
  std::size_t repeat_left_ = 0;      // copies of `repeated_` still to give
  char repeated_ = 0;
  bool ended_ = false;
  std::optional<platform::IoError> failure_;
};

}  // namespace quirepdf::cos
