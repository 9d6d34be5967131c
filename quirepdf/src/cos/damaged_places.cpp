#include "cos/damaged_places.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "cos/byte_text.hpp"

namespace quirepdf::cos {
namespace {

// Enough for any object header ("4294967295 65535 obj") behind some white space.
constexpr std::size_t kPlaceBytes = 64;
// More zeros than this behind the last "startxref" are no padding. Other readers look for the
// end of the file's cross-reference data in its last 1024 bytes.
constexpr std::uint64_t kMostZeroPadding = 1024;
// What stands beside padding: "startxref", its offset and "%%EOF". More bytes were written
// behind the end, and the zeros after them are what is left of the rest.
constexpr std::uint64_t kMostEndBytes = 64;

bool is_plain_white(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

platform::IoError damage(std::string text) {
  return platform::IoError(platform::IoErrorKind::InvalidData, std::move(text));
}

// Up to kPlaceBytes bytes at `position`; the reader is moved back there afterwards.
platform::Result<std::string> bytes_at(SeekableReader& reader, std::uint64_t position) {
  std::string bytes(kPlaceBytes, '\0');
  std::size_t filled = 0;
  if (auto moved = reader.seek_to(position); !moved)
    return platform::fail(std::move(moved.error()));
  while (filled < bytes.size()) {
    auto count = reader.read(std::span<char>(bytes.data() + filled, bytes.size() - filled));
    if (!count) return platform::fail(std::move(count.error()));
    if (*count == 0) break;
    filled += *count;
  }
  bytes.resize(filled);
  if (auto moved = reader.seek_to(position); !moved)
    return platform::fail(std::move(moved.error()));
  return bytes;
}

// Where the place's first byte that is not plain white space lies.
std::size_t skip_white(std::string_view bytes, std::size_t at = 0) {
  while (at < bytes.size() && is_plain_white(static_cast<unsigned char>(bytes[at]))) ++at;
  return at;
}

// The object number of a whole header "N G obj" at the start of `bytes`, if there is one.
std::optional<std::uint64_t> header_number(std::string_view bytes) {
  std::size_t at = skip_white(bytes);
  const auto digits = [&](std::uint64_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < bytes.size() && is_digit(static_cast<unsigned char>(bytes[at])) && at - start < 12)
      value = value * 10 + static_cast<std::uint64_t>(bytes[at++] - '0');
    return at > start && (at == bytes.size() || !is_digit(static_cast<unsigned char>(bytes[at])));
  };
  std::uint64_t number = 0;
  std::uint64_t generation = 0;
  if (!digits(number)) return std::nullopt;
  if (std::size_t white = skip_white(bytes, at); white == at)
    return std::nullopt;
  else
    at = white;
  if (!digits(generation)) return std::nullopt;
  if (std::size_t white = skip_white(bytes, at); white == at)
    return std::nullopt;
  else
    at = white;
  if (bytes.substr(at, 3) != "obj") return std::nullopt;
  return number;
}

bool starts_with_zero(std::string_view bytes) {
  const std::size_t at = skip_white(bytes);
  return at < bytes.size() && bytes[at] == '\0';
}

}  // namespace

platform::Result<void> check_object_place(SeekableReader& reader, std::uint64_t position, Id id,
                                          std::uint64_t listed_offset, std::string_view label) {
  auto bytes = bytes_at(reader, position);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (starts_with_zero(*bytes))
    return platform::fail(damage(fmt::format(
        "object {} of {} is listed at offset {}, but the bytes there are zeros: the file is "
        "damaged",
        id.index, label, listed_offset)));
  // A lenient reading would hand out the other object in this one's place.
  if (const auto found = header_number(*bytes); found && *found != id.index)
    return platform::fail(damage(
        fmt::format("object {} of {} is listed at offset {}, but object {} lies there: the file "
                    "is damaged",
                    id.index, label, listed_offset, *found)));
  return {};
}

platform::Result<void> check_section_place(SeekableReader& reader, std::uint64_t position,
                                           std::uint64_t offset, std::string_view label) {
  auto bytes = bytes_at(reader, position);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (starts_with_zero(*bytes))
    return platform::fail(damage(
        fmt::format("the cross-reference data of {} is listed at offset {}, but the bytes there "
                    "are zeros: the file is damaged",
                    label, offset)));
  return {};
}

platform::Result<void> check_zeroed_end(SeekableReader& reader, std::uint64_t keyword_offset,
                                        std::uint64_t file_size, std::string_view label) {
  if (file_size <= keyword_offset || file_size - keyword_offset <= kMostZeroPadding) return {};
  if (auto moved = reader.seek_to(keyword_offset); !moved)
    return platform::fail(std::move(moved.error()));
  std::uint64_t zeros = 0;
  std::uint64_t others = 0;
  std::array<char, 65536> chunk{};
  while (true) {
    auto count = reader.read(chunk);
    if (!count) return platform::fail(std::move(count.error()));
    if (*count == 0) break;
    for (std::size_t i = 0; i < *count; ++i) {
      if (chunk[i] == '\0')
        ++zeros;
      else
        ++others;
    }
  }
  // Zeros right behind the end are padding; mostly other bytes are something appended.
  if (zeros <= kMostZeroPadding || others <= kMostEndBytes || zeros <= others) return {};
  return platform::fail(damage(
      fmt::format("{} ends in {} zero bytes behind its last cross-reference data: an update of "
                  "it was lost, and the file is damaged",
                  label, zeros)));
}

}  // namespace quirepdf::cos
