#pragma once
// Bytes appended in blocks of mapped memory: a long request grows without copying what it
// holds already, and its memory goes back to the system the moment it is destroyed, whatever
// the allocator keeps for later. The first 64 KiB are held in ordinary memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace numdesk {

class ByteBlocks {
 public:
  ByteBlocks() = default;
  ~ByteBlocks();
  ByteBlocks(ByteBlocks&& other) noexcept;
  ByteBlocks& operator=(ByteBlocks&& other) noexcept;
  ByteBlocks(const ByteBlocks&) = delete;
  ByteBlocks& operator=(const ByteBlocks&) = delete;

  // Throws std::bad_alloc when no block can be mapped.
  void Append(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // The filled part of each block, in order.
  void AppendParts(std::vector<std::string_view>& parts) const;

 private:
  struct Block {
    char* data;
    std::size_t used;
  };
  void AppendToBlocks(std::string_view bytes);
  void Unmap() noexcept;

  std::string head_;  // all bytes while there is no block
  std::vector<Block> blocks_;
  std::uint64_t size_ = 0;
};

}  // namespace numdesk
