#pragma once
// The bytes of the document's file around the objects read last, kept from one load to the
// next: the objects of a page lie close together, and reading them one by one through a fresh
// buffer each cost a seek and a read of their own.
#include <array>
#include <cstdint>
#include <string>

#include "cos/byte_reader.hpp"
#include "cos/read_write_seek.hpp"

namespace quirepdf::cos {

class ReadWindow {
 public:
  // A walk of the page tree reads several places in turn (the pages, the nodes above them, a
  // shared content stream), each in file order: a block for each keeps every place's bytes
  // until its reading has moved on, rather than reading them again at every switch.
  static constexpr std::size_t kBlocks = 4;
  // A read where nothing was read before takes little, as the objects of a page are small and
  // may be all that is wanted there; reading on from a block takes twice that block, up to the
  // largest, so that a region read from end to end costs few reads.
  static constexpr std::size_t kFirstRead = 512;
  static constexpr std::size_t kLargestRead = 64 * 1024;

 private:
  friend class WindowReader;
  struct Block {
    std::uint64_t offset = 0;
    std::string bytes;
    std::uint64_t last_use = 0;
  };
  std::array<Block, kBlocks> blocks_;
  std::uint64_t uses_ = 0;
  // The take that last used the window: held bytes are trusted only by the next take of the
  // same box, since whoever else takes the file may change it, and a box that replaces it
  // (after a save) may hold another file.
  std::uint64_t ticket_ = 0;
};

// Reads `file`, taken from `box` just now, through the window. Seeking costs nothing; the file
// is read, at the reader's own position, only for bytes the window does not hold.
class WindowReader final : public SeekableReader {
 public:
  WindowReader(ReadWindow& window, const ReadWriteSeekBox& box, ReadWriteSeek& file);

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;
  std::expected<void, platform::IoError> seek_to(std::uint64_t offset) override {
    position_ = offset;
    return {};
  }
  std::expected<std::uint64_t, platform::IoError> offset() override { return position_; }

 private:
  ReadWindow::Block* holding(std::uint64_t position);
  // The block to fill for a read at the reader's position, and how much to read into it.
  std::pair<ReadWindow::Block*, std::size_t> block_for_miss();

  ReadWindow& window_;
  ReadWriteSeek& file_;
  std::uint64_t position_ = 0;
};

}  // namespace quirepdf::cos
