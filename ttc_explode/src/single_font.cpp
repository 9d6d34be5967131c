/*
 * Writes one font of a collection as a file of its own. It copies the font's offset table and
 * table records (bytes `start` to `directory_end`) to the front of the output, then copies the
 * collection from offset `directory_bytes` to its end. Every byte after the directory therefore
 * stays at the offset it had in the collection. Output goes through a `ReplacingFile` and a
 * `BufferedWriter`, and the writer is flushed before `commit`. Any earlier error returns without
 * committing, so the target is left as it was.
 */
#include "ttc_explode/single_font.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "buffered_writer.hpp"
#include "replacing_file.hpp"

namespace ttc_explode {

using platform::fail;
using platform::IoError;
using platform::IoErrorKind;

namespace {

// Each call to `copy` allocates one buffer of this size.
constexpr std::size_t kPieceSize = 64 * 1024;

// Copies `count` bytes, or to the end of the file when `count` is absent.
std::expected<void, IoError> copy(CollectionReader& reader, BufferedWriter& writer,
                                  std::optional<std::uint64_t> count) {
  std::vector<char> piece(kPieceSize);
  // With no count, `left` starts at the largest value, so the loop ends only when `read_some`
  // returns 0.
  std::uint64_t left = count.value_or(std::numeric_limits<std::uint64_t>::max());
  while (left > 0) {
    // Reads at most what is still owed. For example, with `left` at 268 only 268 bytes are asked
    // for, so the directory copy never runs past its end.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    auto read = reader.read_some(std::span(piece.data(), wanted));
    if (!read) return std::unexpected(std::move(read.error()));
    // A zero read is the end of the file. That is success when copying to the end, and an error
    // while a fixed count is still owed.
    if (*read == 0) {
      if (!count) return {};
      return std::unexpected(IoError(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"));
    }
    if (auto written = writer.write(std::string_view(piece.data(), *read)); !written)
      return written;
    left -= *read;
  }
  return {};
}

}  // namespace

platform::Result<void> write_single_font(std::uint64_t start, std::uint64_t directory_end,
                                         CollectionReader& reader,
                                         const std::filesystem::path& output) {
  // The first test rejects a reversed range before the subtraction could wrap around. The second
  // requires the directory's length to fit in the file: start 12 and end 300 in a 200-byte file
  // give 288 > 200, which is refused.
  if (directory_end < start || directory_end - start > reader.size())
    return fail(IoError(IoErrorKind::InvalidInput, "font directory outside the collection"));
  const std::uint64_t directory_bytes = directory_end - start;

  // Created before any copying. An early return drops it, and dropping it removes the temporary
  // file.
  auto file = ReplacingFile::create(output);
  if (!file) return fail(std::move(file.error()));
  BufferedWriter writer(file->file());

  if (auto moved = reader.seek(start); !moved) return fail(std::move(moved.error()));
  if (auto copied = copy(reader, writer, directory_bytes); !copied)
    return fail(std::move(copied.error()));
  // Seeks to the directory's length, not its end, because the output already holds that many
  // bytes. Copying from there keeps later table data at its collection offsets.
  if (auto moved = reader.seek(directory_bytes); !moved) return fail(std::move(moved.error()));
  if (auto copied = copy(reader, writer, std::nullopt); !copied)
    return fail(std::move(copied.error()));
  // Buffered bytes must reach the file before it is renamed over the target.
  if (auto flushed = writer.flush(); !flushed) return fail(std::move(flushed.error()));
  if (auto committed = file->commit(); !committed) return fail(std::move(committed.error()));
  return {};
}

}  // namespace ttc_explode
