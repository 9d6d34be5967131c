#pragma once
// The running digest that becomes a saved file's new identifier: eight-byte blocks folded in
// by rotating and exclusive-or.
#include <array>
#include <cstdint>
#include <string_view>

#include "byte_sink.hpp"

namespace quirepdf {

class Digest64 final : public ByteSink {
 public:
  void feed(std::string_view bytes);
  // The eight digest bytes, most significant first. The state is taken by value so that
  // finishing leaves the running digest as it was.
  std::array<std::uint8_t, 8> finish() const;

  WriteResult write(std::string_view bytes) override {
    feed(bytes);
    return {};
  }

 private:
  void fold(std::uint64_t block);
  void take_byte(char c);

  std::uint64_t value_ = 0xB78D05C38607A98FULL;
  std::array<std::uint8_t, 8> pending_{};
  std::size_t pending_count_ = 0;
};

// Feeds every write into a digest, then hands it to the inner sink.
class HashingPassthrough final : public ByteSink {
 public:
  HashingPassthrough(Digest64& digest, ByteSink& inner) : digest_(digest), inner_(inner) {}
  WriteResult write(std::string_view bytes) override {
    digest_.feed(bytes);
    return inner_.write(bytes);
  }

 private:
  Digest64& digest_;
  ByteSink& inner_;
};

}  // namespace quirepdf
