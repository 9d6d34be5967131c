/*
 * Folds bytes into a 64-bit digest eight at a time and buffers a partial block between calls. The
 * result depends only on the bytes, not on how they were split across calls to feed.
 */
#include "digest64.hpp"

#include <bit>
#include <cstring>

namespace quirepdf {

void Digest64::fold(std::uint64_t block) { value_ = std::rotl(value_, 23) ^ block; }

void Digest64::take_byte(char c) {
  pending_[pending_count_++] = static_cast<std::uint8_t>(c);
  if (pending_count_ == pending_.size()) {
    std::uint64_t block = 0;
    for (std::uint8_t b : pending_) block = (block << 8) | b;
    fold(block);
    pending_count_ = 0;
  }
}

void Digest64::feed(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && pending_count_ != 0) take_byte(bytes[at++]);
  // Whole blocks straight from the input, most significant byte first: a save feeds every
  // byte it writes through here.
  for (; bytes.size() - at >= 8; at += 8) {
    std::uint64_t block = 0;
    std::memcpy(&block, bytes.data() + at, sizeof block);
    // Byte-swapping on little-endian hosts gives the same block value that take_byte builds byte
    // by byte.
    if constexpr (std::endian::native == std::endian::little) block = std::byteswap(block);
    fold(block);
  }
  while (at < bytes.size()) take_byte(bytes[at++]);
}

std::array<std::uint8_t, 8> Digest64::finish() const {
  Digest64 copy = *this;
  std::uint64_t block = 0;
  // A final partial block is padded with zero bytes. A zero block is folded even when no byte is
  // pending.
  for (std::size_t i = 0; i < copy.pending_.size(); ++i)
    block = (block << 8) | (i < copy.pending_count_ ? copy.pending_[i] : 0);
  copy.fold(block);
  std::array<std::uint8_t, 8> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>(copy.value_ >> (56 - 8 * i));
  return out;
}

}  // namespace quirepdf
