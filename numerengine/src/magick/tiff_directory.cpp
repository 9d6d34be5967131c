/*
 * Parses a TIFF header and its directories from an open descriptor, checking every offset and
 * count against the file size recorded at open. open takes the byte order from the doubled 'I' or
 * 'M' marker and the layout from version 42 (classic) or 43 (big TIFF). directory reads one
 * directory's entries and its next-directory offset. numbers turns an entry's inline or
 * out-of-line values into integers. number and put convert integers of any width up to 8 bytes in
 * the file's byte order, and every other reader decodes through number.
 */
#include "magick/tiff_directory.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "platform/positional_io.hpp"

namespace numerengine::magick {
namespace {

// libtiff's own bound: a count beyond it is no directory.
constexpr std::uint64_t kMostDirectoryEntries = 4096;

}  // namespace

std::uint32_t tiff_type_size(std::uint16_t type) {
  // Indexed by TIFF type code: for example, type 3 (SHORT) gives 2 and type 16 (LONG8) gives 8.
  // Codes 0, 14 and 15, and any code of 19 or more, give 0.
  static constexpr std::array<std::uint32_t, 19> sizes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4,
                                                       8, 4, 8, 4, 0, 0, 8, 8, 8};
  return type < sizes.size() ? sizes[type] : 0;
}

const TiffEntry* TiffDirectoryData::find(std::uint16_t tag) const {
  // A linear search that returns the first entry with the tag; a later duplicate is never seen.
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [tag](const TiffEntry& entry) { return entry.tag == tag; });
  return found == entries.end() ? nullptr : &*found;
}

std::expected<std::optional<TiffFile>, platform::IoError> TiffFile::open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(platform::IoError::last_os_error());
  std::array<unsigned char, 16> head{};
  auto got = platform::read_exact_at(fd, 0, std::span(head.data(), 8));
  if (!got) return std::unexpected(std::move(got.error()));
  // An 8-byte read that comes up short, or a marker other than "II" or "MM", means not a TIFF.
  // "II" is little-endian.
  if (!*got || head[0] != head[1] || (head[0] != 'I' && head[0] != 'M')) return std::nullopt;
  TiffFile file(fd, head[0] == 'I', false, static_cast<std::uint64_t>(info.st_size), 0);
  const std::uint64_t version = file.number(std::span(head.data() + 2, 2));
  // In a classic TIFF the first directory's offset is at bytes 4 to 7.
  if (version == 42) {
    file.first_ = file.number(std::span(head.data() + 4, 4));
    return file;
  }
  // A big TIFF: the offsets' width (8) and a reserved 0, then the first directory's offset.
  if (version != 43) return std::nullopt;
  file.big_ = true;
  // A big TIFF needs all 16 header bytes, so the header is read again at full length.
  got = platform::read_exact_at(fd, 0, head);
  if (!got) return std::unexpected(std::move(got.error()));
  if (!*got || file.number(std::span(head.data() + 4, 2)) != 8 ||
      file.number(std::span(head.data() + 6, 2)) != 0)
    return std::nullopt;
  file.first_ = file.number(std::span(head.data() + 8, 8));
  return file;
}

std::uint64_t TiffFile::number(std::span<const unsigned char> bytes) const {
  std::uint64_t value = 0;
  const std::size_t width = bytes.size();
  for (std::size_t i = 0; i < width; ++i)
    value |= std::uint64_t{bytes[little_ ? i : width - 1 - i]} << (8 * i);
  return value;
}

void TiffFile::put(std::span<unsigned char> bytes, std::uint64_t value) const {
  const std::size_t width = bytes.size();
  for (std::size_t i = 0; i < width; ++i)
    bytes[little_ ? i : width - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
}

bool TiffFile::holds_inline(const TiffEntry& entry) const {
  const std::uint64_t size = tiff_type_size(entry.type);
  // Checking count first keeps size*count small, at most 8*8. Example, classic: 2 SHORTs (4 bytes)
  // are inline, 3 SHORTs (6 bytes) are not.
  return entry.count <= offset_width() && size * entry.count <= offset_width();
}

std::uint64_t TiffFile::value_offset(const TiffEntry& entry) const {
  return number(std::span(entry.value.data(), offset_width()));
}

std::expected<std::optional<TiffDirectoryData>, platform::IoError> TiffFile::directory(
    std::uint64_t offset) const {
  const std::size_t count_width = big_ ? 8 : 2;
  const std::size_t entry_width = big_ ? 20 : 12;
  const std::size_t width = offset_width();
  std::array<unsigned char, 8> count_bytes{};
  // Layout: a count field (2 or 8 bytes), the entries (12 or 20 bytes each), then the next offset
  // (4 or 8 bytes). The directory must start after the header's first-offset field, so at 8 or
  // later in a classic TIFF and 16 or later in a big one. Bounds are tested by subtraction so they
  // cannot overflow.
  if (offset < first_field() + width || offset > size_ || size_ - offset < count_width)
    return std::nullopt;
  auto got = platform::read_exact_at(fd_, offset, std::span(count_bytes.data(), count_width));
  if (!got) return std::unexpected(std::move(got.error()));
  const std::uint64_t count = number(std::span(count_bytes.data(), count_width));
  // The count is capped at 4096 before it is multiplied, so count*entry_width cannot overflow.
  // Example, classic: 10 entries need 2+120+4 = 126 bytes from the offset.
  if (!*got || count > kMostDirectoryEntries || size_ - offset - count_width < count * entry_width + width)
    return std::nullopt;
  std::vector<unsigned char> raw(count * entry_width + width);
  got = platform::read_exact_at(fd_, offset + count_width, raw);
  if (!got) return std::unexpected(std::move(got.error()));
  if (!*got) return std::nullopt;
  TiffDirectoryData read;
  read.offset = offset;
  read.entries.reserve(count);
  // Within an entry, the count sits at byte 4 and the value follows it: at byte 8 in a classic
  // TIFF, at byte 12 in a big one.
  const std::size_t count_field = big_ ? 8 : 4;
  for (std::uint64_t i = 0; i < count; ++i) {
    const unsigned char* at = raw.data() + i * entry_width;
    TiffEntry entry;
    entry.tag = static_cast<std::uint16_t>(number(std::span(at, 2)));
    entry.type = static_cast<std::uint16_t>(number(std::span(at + 2, 2)));
    entry.count = number(std::span(at + 4, count_field));
    // Only offset_width bytes are copied, so in a classic TIFF the last 4 value bytes stay zero.
    std::copy_n(at + 4 + count_field, width, entry.value.begin());
    read.entries.push_back(entry);
  }
  // next_field is where the next offset is stored, so a caller can rewrite that link.
  read.next_field = offset + count_width + count * entry_width;
  read.next = number(std::span(raw.data() + count * entry_width, width));
  return read;
}

std::expected<std::optional<std::vector<std::uint64_t>>, platform::IoError> TiffFile::numbers(
    const TiffEntry& entry, std::uint64_t most) const {
  // The type and `most` are checked before any allocation, so a huge count never sizes the buffer.
  if ((entry.type != kTiffByte && entry.type != kTiffShort && entry.type != kTiffLong &&
       entry.type != kTiffLong8) ||
      entry.count > most)
    return std::nullopt;
  const std::size_t size = tiff_type_size(entry.type);
  std::vector<unsigned char> raw(size * entry.count);
  if (holds_inline(entry)) {
    std::copy_n(entry.value.begin(), raw.size(), raw.begin());
  } else {
    const std::uint64_t at = value_offset(entry);
    // An out-of-line value must end within the file, tested by subtraction.
    if (at > size_ || size_ - at < raw.size()) return std::nullopt;
    auto got = platform::read_exact_at(fd_, at, raw);
    if (!got) return std::unexpected(std::move(got.error()));
    if (!*got) return std::nullopt;
  }
  std::vector<std::uint64_t> values(entry.count);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = number(std::span(raw.data() + i * size, size));
  return values;
}

}  // namespace numerengine::magick
