#pragma once
// Readers that wrap another one: a pass-through over a borrowed reader, and a cap on the
// number of bytes a reader may deliver.
#include <cstdint>
#include <memory>

#include "cos/byte_reader.hpp"

namespace quirepdf::cos {

// Reads from a reader that someone else owns.
class BorrowedReader final : public ByteReader {
 public:
  explicit BorrowedReader(ByteReader& inner) : inner_(inner) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    return inner_.read(buffer);
  }

 private:
  ByteReader& inner_;
};

// Gives at most `limit` bytes; data beyond them fail with InvalidData, so that a small
// compressed stream cannot decode into more memory than its reader is meant to hold.
class SizeLimitedReader final : public ByteReader {
 public:
  SizeLimitedReader(std::unique_ptr<ByteReader> inner, std::uint64_t limit)
      : inner_(std::move(inner)), limit_(limit) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;
  // Whether the inner reader had more than `limit` bytes to give.
  bool exceeded() const { return exceeded_; }

 private:
  std::unique_ptr<ByteReader> inner_;
  std::uint64_t limit_;
  std::uint64_t given_ = 0;
  bool exceeded_ = false;
};

}  // namespace quirepdf::cos
