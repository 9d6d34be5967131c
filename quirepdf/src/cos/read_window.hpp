#pragma once
// The bytes of the document's file around the objects read last, kept from one load to the
// next: the objects of a page lie close together, and reading them one by one through a fresh
// buffer each cost a seek and a read of their own.
#include <cstdint>
#include <string>

#include "cos/byte_reader.hpp"
#include "cos/read_write_seek.hpp"

namespace quirepdf::cos {

class ReadWindow {
 public:
  // Bytes read at a time; they stay until the next read elsewhere.
  static constexpr std::size_t kBlock = 16 * 1024;

 private:
  friend class WindowReader;
  std::uint64_t offset_ = 0;
  std::string bytes_;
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
  ReadWindow& window_;
  ReadWriteSeek& file_;
  std::uint64_t position_ = 0;
};

}  // namespace quirepdf::cos
