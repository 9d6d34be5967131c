#include "protocol/byte_blocks.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace numdesk {
namespace {

// Pages of a block that nothing was written to take no memory.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// Most requests are far smaller than a block: mapping and unmapping one for each of them
// would cost more than writing it, so they stay in ordinary memory.
constexpr std::size_t kHeadBytes = std::size_t{64} << 10;

}  // namespace

ByteBlocks::~ByteBlocks() { Unmap(); }

ByteBlocks::ByteBlocks(ByteBlocks&& other) noexcept
    : head_(std::exchange(other.head_, {})),
      blocks_(std::exchange(other.blocks_, {})),
      size_(std::exchange(other.size_, 0)) {}

ByteBlocks& ByteBlocks::operator=(ByteBlocks&& other) noexcept {
  if (this != &other) {
    Unmap();
    head_ = std::exchange(other.head_, {});
    blocks_ = std::exchange(other.blocks_, {});
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void ByteBlocks::Unmap() noexcept {
  for (const Block& block : blocks_) ::munmap(block.data, kBlockBytes);
  blocks_.clear();
  head_ = std::string();
  size_ = 0;
}

void ByteBlocks::Append(std::string_view bytes) {
  if (blocks_.empty()) {
    if (head_.size() + bytes.size() <= kHeadBytes) {
      head_.append(bytes);
      size_ += bytes.size();
      return;
    }
    // Grown past ordinary memory: what it holds moves to the first block, once.
    const std::string head = std::exchange(head_, std::string());
    size_ -= head.size();
    AppendToBlocks(head);
  }
  AppendToBlocks(bytes);
}

void ByteBlocks::AppendToBlocks(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocks_.empty() || blocks_.back().used == kBlockBytes) {
      blocks_.reserve(blocks_.size() + 1);
      void* mapped =
          ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped == MAP_FAILED) throw std::bad_alloc();
      blocks_.push_back({static_cast<char*>(mapped), 0});
    }
    Block& block = blocks_.back();
    const std::size_t taken = std::min(bytes.size(), kBlockBytes - block.used);
    std::memcpy(block.data + block.used, bytes.data(), taken);
    block.used += taken;
    size_ += taken;
    bytes.remove_prefix(taken);
  }
}

void ByteBlocks::AppendParts(std::vector<std::string_view>& parts) const {
  if (!head_.empty()) parts.emplace_back(head_);
  for (const Block& block : blocks_) parts.emplace_back(block.data, block.used);
}

}  // namespace numdesk
