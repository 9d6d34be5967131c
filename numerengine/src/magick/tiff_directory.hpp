#pragma once
// A TIFF file's structure read as data: its header and its directories (one a frame), classic or
// big TIFF, in either byte order, each offset checked against the file's size. The frame list,
// the batch view and the joiner all read the file through it.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "platform/io_error.hpp"

namespace numerengine::magick {

inline constexpr std::uint16_t kTiffByte = 1;
inline constexpr std::uint16_t kTiffShort = 3;
inline constexpr std::uint16_t kTiffLong = 4;
inline constexpr std::uint16_t kTiffLong8 = 16;

inline constexpr std::uint16_t kTagTileWidth = 322;
inline constexpr std::uint16_t kTagTileLength = 323;
inline constexpr std::uint16_t kTagT4Options = 292;
inline constexpr std::uint16_t kTagExtraSamples = 338;

// One entry of a directory, its value (or the offset of its value) as the file holds it.
struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint64_t count = 0;
  std::array<unsigned char, 8> value{};
};

struct TiffDirectoryData {
  std::uint64_t offset = 0;  // where the directory starts
  std::vector<TiffEntry> entries;
  std::uint64_t next_field = 0;  // where it names the next directory
  std::uint64_t next = 0;        // the next directory; 0 for none

  const TiffEntry* find(std::uint16_t tag) const;
};

class TiffFile {
 public:
  // The header of the open file; none when it is no TIFF file.
  static std::expected<std::optional<TiffFile>, platform::IoError> open(int fd);

  bool little() const noexcept { return little_; }
  bool big() const noexcept { return big_; }
  std::uint64_t size() const noexcept { return size_; }
  // Where the first directory is, and where the header names it.
  std::uint64_t first() const noexcept { return first_; }
  std::uint64_t first_field() const noexcept { return big_ ? 8 : 4; }
  // Bytes of an offset: 4, or 8 in a big TIFF.
  std::size_t offset_width() const noexcept { return big_ ? 8 : 4; }

  // The directory at `offset`; none when it does not lie wholly within the file or claims more
  // entries than any frame has.
  std::expected<std::optional<TiffDirectoryData>, platform::IoError> directory(
      std::uint64_t offset) const;

  // The entry's values as numbers (BYTE, SHORT, LONG or LONG8), at most `most` of them; none for
  // another type, more values, or values beyond the file's end.
  std::expected<std::optional<std::vector<std::uint64_t>>, platform::IoError> numbers(
      const TiffEntry& entry, std::uint64_t most) const;

  // Whether the entry's value lies in the directory itself, and where it lies when it does not.
  bool holds_inline(const TiffEntry& entry) const;
  std::uint64_t value_offset(const TiffEntry& entry) const;

  // A number of `bytes.size()` bytes in the file's byte order, and the reverse.
  std::uint64_t number(std::span<const unsigned char> bytes) const;
  void put(std::span<unsigned char> bytes, std::uint64_t value) const;

 private:
  TiffFile(int fd, bool little, bool big, std::uint64_t size, std::uint64_t first)
      : fd_(fd), little_(little), big_(big), size_(size), first_(first) {}

  int fd_ = -1;
  bool little_ = true;
  bool big_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t first_ = 0;
};

// Bytes of one value of a TIFF type; 0 for a type that is none.
std::uint32_t tiff_type_size(std::uint16_t type);

}  // namespace numerengine::magick
