/*
 * Checks the listed objects of a document before other work relies on them. named_object_streams
 * walks every cross-reference section, failing at the first malformed in-use entry, and collects
 * the object stream numbers that compressed entries name, sorted and without duplicates.
 * check_listed_objects loads each of those streams that lies at an offset and decodes it with a
 * callback that discards the bytes, so that only their count matters. A shared budget of
 * kMaxObjectStreamBytesPerDocument shrinks with each stream, and each stream's limit is the
 * smaller of the document's limit and what is left.
 */
#include "cos/listed_objects_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "cos/byte_text.hpp"
#include "cos/decoded_stream.hpp"
#include "platform/request_memory.hpp"

namespace quirepdf::cos {
namespace {

// The object streams that in-use entries name, each once; an error for an entry whose numbers
// cannot be read.
platform::Result<std::vector<std::uint32_t>> named_object_streams(const XrefSections& sections) {
  std::vector<std::uint32_t> numbers;
  std::optional<platform::IoError> malformed;
  for (const auto& section : sections) {
    // The callback returns false at a malformed entry or when memory is refused, and the checks
    // after the visit turn either case into an error.
    section->visit_listed([&](std::uint32_t number, const XrefEntry& entry) {
      if (const auto* bad = entry.malformed()) {
        malformed = malformed_entry(number, bad->row());
        return false;
      }
      if (const auto* compressed = entry.compressed()) {
        // Only a change from the last pushed number is kept, so 5,5,5,7 pushes 5 and 7, while
        // 5,7,5 keeps both 5s until the sort.
        if (numbers.empty() || numbers.back() != compressed->stream_number) {
          // Entries that take turns between two streams list each of them millions of times.
          if (numbers.size() == numbers.capacity() &&
              !platform::request_memory_allows(2 * numbers.capacity() * sizeof(std::uint32_t)))
            return false;
          numbers.push_back(compressed->stream_number);
        }
      }
      return true;
    });
    if (malformed) return platform::fail(std::move(*malformed));
    // A refusal of memory stops the visit without setting malformed, so it is reported here.
    if (platform::request_memory_exceeded())
      return platform::fail(platform::request_memory_error());
  }
  // The sort and unique remove repeats that were not adjacent, so 7,5,7 becomes 5,7.
  std::ranges::sort(numbers);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// Whether the newest entry of the number is an offset, as an object stream's must be.
bool lies_at_an_offset(const XrefSections& sections, std::uint32_t number) {
  for (const auto& section : sections) {
    const XrefEntry entry = section->lookup(Id{number, 0});
    // The first section that has any entry for the number decides, and a free or compressed entry
    // there gives false.
    if (!entry.is_not_present()) return entry.offset() != nullptr;
  }
  return false;
}

}  // namespace

platform::IoError malformed_entry(std::uint32_t number, std::string_view row) {
  return platform::IoError(
      platform::IoErrorKind::InvalidData,
      fmt::format("the cross-reference entry of object {} cannot be read: \"{}\"", number,
                  byte_text(row)));
}

platform::Result<void> check_listed_objects(Document& document) {
  auto streams = named_object_streams(document.xref_sections());
  if (!streams) return std::unexpected(std::move(streams.error()));
  std::uint64_t left = kMaxObjectStreamBytesPerDocument;
  for (const std::uint32_t number : *streams) {
    // A named stream that is not at an offset is skipped, not reported.
    if (!lies_at_an_offset(document.xref_sections(), number)) continue;
    const Id id{number, 0};
    auto object = document.get_object(id);
    if (!object) return std::unexpected(std::move(object.error()));
    const Stream* stream = object->as_stream();
    if (stream == nullptr) continue;
    // With a document limit of 10 MB and 3 MB left, the limit is 3 MB.
    const std::uint64_t limit = std::min(document.object_stream_limit(), left);
    auto size = read_decoded(document, *stream, limit, [](std::span<const char>) {});
    if (!size) return std::unexpected(std::move(size.error()));
    if (!size->within) {
      // The limit equals the document's own limit only when the shared budget was not the smaller
      // one, so the stream alone is too large; otherwise the total ran out.
      if (limit == document.object_stream_limit())
        return platform::fail(stream_too_large("object stream", id, limit));
      return platform::fail(
          platform::IoError(platform::IoErrorKind::InvalidData,
                            fmt::format("the object streams decode to more than {} together",
                                        size_text(kMaxObjectStreamBytesPerDocument))));
    }
    left -= size->bytes;
  }
  return {};
}

}  // namespace quirepdf::cos
