/*
 * Serves reads of the file from ReadWindow's blocks and goes to the file only on a miss. A miss
 * either refills a block that ends just before the position, with a doubled size, or reuses the
 * least recently used block. A read of kLargestRead or more bypasses the blocks. Seeking moves
 * only position_. The constructor must run on each new take of the file, because it decides
 * whether the held bytes are still valid.
 */
#include "cos/read_window.hpp"

#include <algorithm>
#include <cstring>

namespace quirepdf::cos {

WindowReader::WindowReader(ReadWindow& window, const ReadWriteSeekBox& box, ReadWriteSeek& file)
    : window_(window), file_(file) {
  // Unless the box accepts the window's stored ticket, every block is emptied. The new take's
  // ticket is then kept for the next reader.
  if (!box.takes_after(window_.ticket_))
    for (auto& block : window_.blocks_) block.bytes.clear();
  window_.ticket_ = box.take_ticket();
}

// An empty block covers no position and so never matches.
ReadWindow::Block* WindowReader::holding(std::uint64_t position) {
  for (auto& block : window_.blocks_)
    if (position >= block.offset && position - block.offset < block.bytes.size()) return &block;
  return nullptr;
}

std::pair<ReadWindow::Block*, std::size_t> WindowReader::block_for_miss() {
  // Reading on just past a block, within its own size: the same place, read further.
  for (auto& block : window_.blocks_) {
    const std::uint64_t end = block.offset + block.bytes.size();
    // A block at 1000 holding 512 bytes ends at 1512. A read at 1600 falls within 512 bytes of
    // that end, so this block is refilled with 1024 bytes.
    if (!block.bytes.empty() && position_ >= end && position_ - end < block.bytes.size())
      return {&block, std::min(2 * block.bytes.size(), ReadWindow::kLargestRead)};
  }
  // Blocks never used keep last_use 0, so they are filled before any used block is replaced.
  auto oldest = std::ranges::min_element(window_.blocks_, {}, &ReadWindow::Block::last_use);
  return {&*oldest, ReadWindow::kFirstRead};
}

std::expected<std::size_t, platform::IoError> WindowReader::read(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  ReadWindow::Block* block = holding(position_);
  if (block == nullptr) {
    // A large read goes straight to the caller, as it would only be copied twice.
    if (buffer.size() >= ReadWindow::kLargestRead) {
      if (auto moved = file_.seek_to(position_); !moved) return std::unexpected(moved.error());
      auto count = file_.read(buffer);
      // The position advances only by the bytes actually read.
      if (count) position_ += *count;
      return count;
    }
    auto [chosen, size] = block_for_miss();
    block = chosen;
    // The block is emptied before seeking, so a failed seek or read leaves no stale bytes under an
    // old offset.
    block->bytes.clear();
    if (auto moved = file_.seek_to(position_); !moved) return std::unexpected(moved.error());
    // A fill takes at least the request, so a miss is answered from a single file read.
    block->bytes.resize(std::max(size, buffer.size()));
    auto count = file_.read(std::span<char>(block->bytes));
    if (!count) {
      block->bytes.clear();
      return count;
    }
    // A short read near the end of the file shrinks the block to what arrived, and zero bytes
    // means the end of the file.
    block->bytes.resize(*count);
    block->offset = position_;
    if (*count == 0) return 0;
  }
  // Stamps the block for the least-recently-used choice.
  block->last_use = ++window_.uses_;
  const std::size_t at = static_cast<std::size_t>(position_ - block->offset);
  // A hit returns only the bytes up to the block's end. The caller reads again for the rest.
  const std::size_t count = std::min(buffer.size(), block->bytes.size() - at);
  std::memcpy(buffer.data(), block->bytes.data() + at, count);
  position_ += count;
  return count;
}

}  // namespace quirepdf::cos
