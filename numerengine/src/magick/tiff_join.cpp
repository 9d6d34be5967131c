/*
 * Copies TIFF frames into one output file without decoding them. read_frame opens a frame's file
 * through TiffFile and accepts only a classic TIFF directory whose every tag is plain or a strip
 * or tile block tag and whose values lie within the file; it returns the entries with the block
 * offsets and counts. TiffJoiner::append writes the blocks, then the long values, then the
 * directory, each at an even offset from end_, and links the directory from next_field_. start
 * writes the header before the first copied frame. follow_chain re-reads an output that tiffcp has
 * made or extended, so end_ and next_field_ point past its last directory before the next append.
 */
#include "magick/tiff_join.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/tiff_directory.hpp"
#include "platform/positional_io.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

// The block tags: their values are the only entries that are rebuilt from the new positions of the
// image data, not copied as they are.
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kTileOffsets = 324;
constexpr std::uint16_t kTileByteCounts = 325;
// Far beyond any frame that ImageMagick or a scanner writes; what lies beyond goes to tiffcp.
constexpr std::uint32_t kMostEntries = 1024;
// Upper bound passed to TiffFile::numbers when a block entry's values are read.
constexpr std::uint32_t kMostBlocks = 1u << 22;

// Tags whose values are numbers, texts or opaque blocks, never offsets into the file: the
// baseline and extension tags that scanners and ImageMagick write. SubIFDs, EXIF and GPS
// directories, old-style JPEG and free lists are not among them.
constexpr std::array<std::uint16_t, 62> kPlainTags{
    254, 255, 256, 257, 258, 259, 262, 263, 264,   265,   266,   269,   270,   271,  272, 274,
    277, 278, 280, 281, 282, 283, 284, 285, 286,   287,   290,   291,   292,   293,  296, 297,
    301, 305, 306, 315, 316, 317, 318, 319, 320,   321,   322,   323,   332,   333,  338, 339,
    340, 341, 347, 529, 530, 531, 532, 700, 33432, 33723, 34377, 34675, 37724, 50706};

// Bytes of one value of a classic TIFF type (1 to 12); 0 for any other.
std::uint32_t type_size(std::uint16_t type) { return type <= 12 ? tiff_type_size(type) : 0; }

// True for the four block tags, which read_frame allows besides kPlainTags and which append treats
// apart from them.
bool is_block_tag(std::uint16_t tag) {
  return tag == kStripOffsets || tag == kStripByteCounts || tag == kTileOffsets ||
         tag == kTileByteCounts;
}

// Linear search over the 62 tags, run once per entry, so at most kMostEntries times per frame.
bool is_plain_tag(std::uint16_t tag) {
  return std::find(kPlainTags.begin(), kPlainTags.end(), tag) != kPlainTags.end();
}

// Reads a value of `width` bytes (at most 4) in the given byte order. Example: bytes {0x2A, 0x00}
// with width 2 give 42 when little and 0x2A00 (10752) when big.
std::uint32_t get(const unsigned char* bytes, std::size_t width, bool little) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value |= std::uint32_t{bytes[little ? i : width - 1 - i]} << (8 * i);
  return value;
}

// The inverse of get: it writes the low `width` bytes of value, dropping higher bits, so width 2
// keeps only the low 16 bits.
void put(unsigned char* bytes, std::size_t width, bool little, std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i)
    bytes[little ? i : width - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
}

// One classic TIFF directory entry in its 12-byte layout: tag, type, count, then four bytes
// holding the value or its offset.
struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::array<unsigned char, 4> value{};  // the value itself, or its offset
  // Computed in 64 bits so that a large count cannot wrap. Above 4 bytes, the value field holds an
  // offset.
  std::uint64_t bytes() const { return std::uint64_t{type_size(type)} * count; }
};

// A directory that can be copied as it is, its values checked to lie within the file.
struct Frame {
  // The source file's byte order. append refuses a frame whose order differs from the output's,
  // since values are copied byte for byte.
  bool little = true;
  std::vector<Entry> entries;
  // offsets[i] and counts[i] describe the same block. read_frame checks that both lists have the
  // same length.
  std::vector<std::uint32_t> offsets;  // of the strips or tiles
  std::vector<std::uint32_t> counts;
};

// Reads the whole 4-byte value field. It is read as an offset only for entries whose values do not
// fit there.
std::uint32_t entry_value(const Entry& entry, bool little) {
  return get(entry.value.data(), 4, little);
}

// The values of a strip or tile offset or count entry (SHORT or LONG), or none when they do
// not lie within the file.
std::expected<std::optional<std::vector<std::uint32_t>>, platform::IoError> block_values(
    const TiffFile& file, const Entry& entry) {
  // Any type other than SHORT or LONG, or a zero count, makes the frame one for tiffcp rather than
  // an error.
  if ((entry.type != kTiffShort && entry.type != kTiffLong) || entry.count == 0) return std::nullopt;
  // Rebuilt as a TiffEntry so that TiffFile::numbers reads the inline or pointed-at values itself.
  // An empty result refuses the frame, while an I/O error is passed up.
  TiffEntry read{entry.tag, entry.type, entry.count, {}};
  std::copy(entry.value.begin(), entry.value.end(), read.value.begin());
  auto numbers = file.numbers(read, kMostBlocks);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  if (!*numbers) return std::nullopt;
  return std::vector<std::uint32_t>((*numbers)->begin(), (*numbers)->end());
}

// The directory at `directory` (0: the first) of the TIFF file `fd`, or none when it is not one
// that a TiffJoiner copies: a big TIFF, a tag outside kPlainTags, a value beyond the file's end.
std::expected<std::optional<Frame>, platform::IoError> read_frame(int fd, std::uint64_t directory) {
  // The header is read again from the descriptor on each call. A file with no TIFF header, or a
  // big TIFF, is refused rather than failed.
  auto opened = TiffFile::open(fd);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (!*opened || (*opened)->big()) return std::nullopt;
  const TiffFile& file = **opened;
  const std::uint64_t size = file.size();
  // 0 stands for the header's first directory, so callers need not know its offset.
  if (directory == 0) directory = file.first();
  auto read = file.directory(directory);
  if (!read) return std::unexpected(std::move(read.error()));
  // A missing directory, an empty one, or one with more than kMostEntries entries is left to
  // tiffcp.
  if (!*read || (*read)->entries.empty() || (*read)->entries.size() > kMostEntries)
    return std::nullopt;
  Frame frame;
  frame.little = file.little();
  const Entry* offsets = nullptr;
  const Entry* counts = nullptr;
  for (const TiffEntry& read_entry : (*read)->entries) {
    Entry entry{read_entry.tag, read_entry.type, static_cast<std::uint32_t>(read_entry.count),
                {read_entry.value[0], read_entry.value[1], read_entry.value[2],
                 read_entry.value[3]}};
    // An unknown type (size 0), or a tag in neither list, could hold offsets that append would not
    // move, so the frame is refused.
    if (type_size(entry.type) == 0 || (!is_plain_tag(entry.tag) && !is_block_tag(entry.tag)))
      return std::nullopt;
    // The sum is taken in 64 bits. Example: 3 RATIONALs (24 bytes) at offset 1000 in a 1010-byte
    // file end at 1024, past the file, so the frame is refused.
    if (entry.bytes() > 4 && entry_value(entry, frame.little) + entry.bytes() > size)
      return std::nullopt;
    frame.entries.push_back(entry);
  }
  // Exactly one offsets entry and one counts entry are allowed, because append rewrites only one.
  // The pointers stay valid because frame.entries is not changed after this point.
  for (const Entry& entry : frame.entries) {
    if (entry.tag == kStripOffsets || entry.tag == kTileOffsets) {
      if (offsets != nullptr) return std::nullopt;
      offsets = &entry;
    } else if (entry.tag == kStripByteCounts || entry.tag == kTileByteCounts) {
      if (counts != nullptr) return std::nullopt;
      counts = &entry;
    }
  }
  // Strips with strip counts, or tiles with tile counts.
  if (offsets == nullptr || counts == nullptr ||
      (offsets->tag == kStripOffsets) != (counts->tag == kStripByteCounts))
    return std::nullopt;
  auto starts = block_values(file, *offsets);
  auto lengths = block_values(file, *counts);
  if (!starts) return std::unexpected(std::move(starts.error()));
  if (!lengths) return std::unexpected(std::move(lengths.error()));
  // Unreadable values, or offsets and counts that do not pair one to one, refuse the frame.
  if (!*starts || !*lengths || (*starts)->size() != (*lengths)->size()) return std::nullopt;
  // Within the file, and not more than it holds: strips that overlap would multiply its bytes.
  std::uint64_t data = 0;
  for (std::size_t i = 0; i < (*starts)->size(); ++i) {
    // Each block must end within the file. The sum is widened to 64 bits so that it cannot wrap.
    if (std::uint64_t{(**starts)[i]} + (**lengths)[i] > size) return std::nullopt;
    data += (**lengths)[i];
  }
  // Long tag values count toward the total too, since append copies them as well.
  for (const Entry& entry : frame.entries)
    if (entry.bytes() > 4 && !is_block_tag(entry.tag)) data += entry.bytes();
  // A total above the file's size means some data overlaps. Example: 1000 strips that all point at
  // the same 1 MB of a 1 MB file would make append write 1 GB.
  if (data > size) return std::nullopt;
  frame.offsets = std::move(**starts);
  frame.counts = std::move(**lengths);
  return frame;
}

// Wraps an I/O error with the output's displayed path.
std::unexpected<platform::ErrorChain> join_failure(const std::filesystem::path& output,
                                                   platform::IoError error) {
  return platform::fail(std::move(error), fmt::format("failed to join a frame to {}",
                                                      quirepdf::cos::display_path(output)));
}

}  // namespace

// True once start or follow_chain has opened the output.
bool TiffJoiner::started() const { return file_.has_value(); }

// Creates the output with mode 0600 and writes an 8-byte header: "II" or "MM", 42 in that byte
// order, and a zero first-directory offset. append's first link later fills that offset at
// next_field_ 4.
platform::Result<void> TiffJoiner::start(bool little) {
  auto file = platform::File::create_new(output_, 0600);
  if (!file) return platform::fail(std::move(file.error()), "failed to start the stamped image");
  std::array<unsigned char, 8> head{};
  head[0] = head[1] = little ? 'I' : 'M';
  put(head.data() + 2, 2, little, 42);
  if (auto written = platform::write_all_at(file->fd(), 0, head); !written)
    return platform::fail(std::move(written.error()), "failed to start the stamped image");
  file_.emplace(std::move(*file));
  little_ = little;
  end_ = head.size();
  next_field_ = 4;
  return {};
}

// Runs the same checks as append without writing anything. A frame in the other byte order from a
// started output is refused.
platform::Result<bool> TiffJoiner::can_append(const platform::File& frame,
                                              std::uint64_t directory) {
  auto read = read_frame(frame.fd(), directory);
  if (!read) return platform::fail(std::move(read.error()), "failed to read a frame's directory");
  return read->has_value() && (!started() || (*read)->little == little_);
}

platform::Result<bool> TiffJoiner::append(const platform::File& source, std::uint64_t directory) {
  auto read = read_frame(source.fd(), directory);
  if (!read) return platform::fail(std::move(read.error()), "failed to read a frame's directory");
  if (!*read || (started() && (*read)->little != little_)) return false;
  Frame& frame = **read;
  // Everything that this frame adds, at even offsets: the file must stay a classic TIFF.
  std::uint64_t added = 12u * frame.entries.size() + 8 + 4u * frame.offsets.size() + 2;
  for (const Entry& entry : frame.entries) added += entry.bytes() + 1;
  for (const std::uint32_t count : frame.counts) added += count + 1u;
  // Classic TIFF offsets are 32-bit. An output that would pass UINT32_MAX returns false before
  // anything is written, even before start; the header's 8 bytes are assumed when the output has
  // not been made.
  if ((started() ? end_ : 8) + added > UINT32_MAX) return false;
  // The output is made by the first frame that is copied, in that frame's byte order.
  if (!started())
    if (auto made = start(frame.little); !made) return platform::fail(std::move(made.error()));
  const int out = file_->fd();
  // Rounds end_ up to even, then reserves `length` bytes. Example: end_ 5009 with length 12
  // returns 5010 and leaves end_ at 5022. The cast cannot overflow thanks to the check above.
  const auto place = [&](std::uint64_t length) {
    end_ += end_ % 2;
    const std::uint64_t at = end_;
    end_ += length;
    return static_cast<std::uint32_t>(at);
  };

  // The strips or tiles, then the values too long for the directory.
  std::vector<std::uint32_t> moved(frame.offsets.size());
  for (std::size_t i = 0; i < frame.offsets.size(); ++i) {
    moved[i] = place(frame.counts[i]);
    if (auto copied =
            platform::copy_range(source.fd(), frame.offsets[i], out, moved[i], frame.counts[i]);
        !copied)
      return join_failure(output_, std::move(copied.error()));
  }
  for (Entry& entry : frame.entries) {
    // The offsets entry becomes LONG. A single block's offset fits in the value field; more than
    // one goes to an array placed after the blocks. Count entries need no change, since lengths
    // stay the same.
    if (entry.tag == kStripOffsets || entry.tag == kTileOffsets) {
      entry.type = kTiffLong;
      if (moved.size() == 1) {
        put(entry.value.data(), 4, little_, moved.front());
        continue;
      }
      std::vector<unsigned char> values(4 * moved.size());
      for (std::size_t i = 0; i < moved.size(); ++i)
        put(values.data() + 4 * i, 4, little_, moved[i]);
      const std::uint32_t at = place(values.size());
      if (auto written = platform::write_all_at(out, at, values); !written)
        return join_failure(output_, std::move(written.error()));
      put(entry.value.data(), 4, little_, at);
    } else if (entry.bytes() > 4) {
      const std::uint32_t at = place(entry.bytes());
      if (auto copied = platform::copy_range(source.fd(), entry_value(entry, little_), out, at,
                                             entry.bytes());
          !copied)
        return join_failure(output_, std::move(copied.error()));
      put(entry.value.data(), 4, little_, at);
    }
  }

  // The directory, which names no next one, and the one before it names it.
  std::vector<unsigned char> bytes(2 + 12 * frame.entries.size() + 4);
  // The vector starts zeroed, so the directory's trailing next-directory field is 0, which ends
  // the chain.
  put(bytes.data(), 2, little_, static_cast<std::uint32_t>(frame.entries.size()));
  for (std::size_t i = 0; i < frame.entries.size(); ++i) {
    unsigned char* at = bytes.data() + 2 + 12 * i;
    const Entry& entry = frame.entries[i];
    put(at, 2, little_, entry.tag);
    put(at + 2, 2, little_, entry.type);
    put(at + 4, 4, little_, entry.count);
    std::copy(entry.value.begin(), entry.value.end(), at + 8);
  }
  // The directory is written before the previous link is set, so the chain points at it only once
  // its bytes are in place.
  const std::uint32_t at = place(bytes.size());
  std::array<unsigned char, 4> link{};
  put(link.data(), 4, little_, at);
  if (auto written = platform::write_all_at(out, at, bytes); !written)
    return join_failure(output_, std::move(written.error()));
  if (auto linked = platform::write_all_at(out, next_field_, link); !linked)
    return join_failure(output_, std::move(linked.error()));
  // Position of this directory's next field, which the following append or follow_chain starts
  // from.
  next_field_ = at + 2 + 12 * frame.entries.size();
  return true;
}

// When the output was made by tiffcp, it is opened here and the walk starts at the header's field
// 4.
platform::Result<void> TiffJoiner::follow_chain() {
  if (!started()) {
    auto file = platform::File::open_document(output_);
    if (!file) return platform::fail(std::move(file.error()), "failed to open the stamped image");
    file_.emplace(std::move(*file));
    next_field_ = 4;
  }
  auto layout = TiffFile::open(file_->fd());
  if (!layout) return platform::fail(std::move(layout.error()), "failed to read the stamped image");
  if (!*layout || (*layout)->big())
    return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                          "tiffcp wrote no classic TIFF file");
  little_ = (*layout)->little();
  // Each step moves forward: the chain cannot loop.
  for (std::uint64_t walked = next_field_;;) {
    std::array<unsigned char, 4> link{};
    auto got = platform::read_exact_at(file_->fd(), next_field_, link);
    if (!got) return platform::fail(std::move(got.error()), "failed to read the stamped image");
    const std::uint32_t next = *got ? get(link.data(), 4, little_) : 0;
    if (next == 0) break;
    auto directory = next > walked ? (*layout)->directory(next)
                                   : std::expected<std::optional<TiffDirectoryData>,
                                                   platform::IoError>(std::nullopt);
    if (!directory)
      return platform::fail(std::move(directory.error()), "failed to read the stamped image");
    if (!*directory)
      return platform::fail(numerlib::server::Error::from_code(numerel::Corrupt),
                            "tiffcp wrote a chain of directories that the engine cannot follow");
    // Steps to this directory's own next field.
    next_field_ = (*directory)->next_field;
    walked = next;
  }
  // The next append goes after everything tiffcp wrote.
  end_ = (*layout)->size();
  return {};
}

}  // namespace numerengine::magick
