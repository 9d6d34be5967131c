#pragma once
// LZWDecode: pulls at most 16 input bytes at a time through an LzwDecoder, and holds the
// decoded bytes that did not fit into the caller's buffer.
#include <memory>
#include <optional>
#include <string>

#include "cos/byte_reader.hpp"
#include "cos/lzw_decoder.hpp"

namespace quirepdf::cos {

class LzwFilter final : public ByteReader {
 public:
  LzwFilter(std::unique_ptr<ByteReader> inner, bool early_change)
      : inner_(std::move(inner)), decoder_(early_change) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  std::unique_ptr<ByteReader> inner_;
  LzwDecoder decoder_;
  std::string output_;  // decoded, not yet given
  std::size_t output_at_ = 0;
  // The first failure; reported once the bytes decoded before it have been given.
  std::optional<platform::IoError> failure_;
};

}  // namespace quirepdf::cos
