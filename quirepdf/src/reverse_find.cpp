/*
 * Searches a file backwards, chunk by chunk, from the lower of the file's end and `end` down to
 * `begin`. Each chunk is read into a window through a ByteReader adapter over the file. The window
 * is extended with the first bytes of the chunk read before, so a match that crosses a chunk
 * boundary is still seen. The first match found is therefore the last one in the range.
 */
#include "reverse_find.hpp"

#include <algorithm>
#include <string>

#include "cos/byte_reader.hpp"

namespace quirepdf {
namespace {

constexpr std::uint64_t kChunk = 16384;

// Lets read_exact pull from the file.
class FileByteReader final : public cos::ByteReader {
 public:
  explicit FileByteReader(cos::ReadWriteSeek& file) : file_(file) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    return file_.read(buffer);
  }

 private:
  cos::ReadWriteSeek& file_;
};

}  // namespace

std::expected<std::optional<std::uint64_t>, platform::IoError> reverse_find(
    cos::ReadWriteSeek& file, std::string_view needle, std::uint64_t begin,
    std::optional<std::uint64_t> end) {
  auto file_end = file.seek(cos::ReadWriteSeek::SeekFrom::End, 0);
  if (!file_end) return std::unexpected(std::move(file_end.error()));
  FileByteReader reader(file);
  std::uint64_t chunk_end = std::min(*file_end, end.value_or(*file_end));
  // The first bytes of the chunk read before, so an occurrence across the boundary is seen.
  std::string carry;
  std::string window;
  while (chunk_end > begin) {
    // With begin 0 and chunk_end 20000, this chunk is [3616, 20000) and the next is [0, 3616).
    const std::uint64_t chunk_start = chunk_end - begin > kChunk ? chunk_end - kChunk : begin;
    window.resize(chunk_end - chunk_start);
    if (auto moved = file.seek_to(chunk_start); !moved)
      return std::unexpected(std::move(moved.error()));
    if (auto filled = cos::read_exact(reader, window); !filled)
      return std::unexpected(std::move(filled.error()));
    window += carry;
    if (const auto found = window.rfind(needle); found != std::string::npos)
      return chunk_start + found;
    // At most needle size minus one bytes are carried, so the carry never holds a whole needle,
    // and nothing is counted twice.
    carry = window.substr(0, std::min(window.size(), needle.size() - 1));
    chunk_end = chunk_start;
  }
  return std::nullopt;
}

}  // namespace quirepdf
