#include "cos/xref_rows.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "cos/xref_table.hpp"
#include "platform/log.hpp"
#include "platform/prefault.hpp"
#include "platform/saturate.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::xreftable";

// The 18 bytes of a row before its end of line: offset, generation and keyword.
constexpr std::size_t kEntryFields = 18;
constexpr std::size_t kFieldsAndEnd = kEntryFields + 1;
constexpr std::size_t kEntrySize = XrefTable::kEntrySize;
// Every row is at least its fields and one end-of-line byte, so a block of this many bytes per
// row still to come never reaches past the last row.
constexpr std::size_t kShortestRow = kFieldsAndEnd;
constexpr std::size_t kRowsPerBlock = 512;

bool is_space(char c) { return is_whitespace(static_cast<unsigned char>(c)); }

// Drops the white space that `bytes` start with.
void skip_spaces(std::string_view& bytes) {
  while (!bytes.empty() && is_space(bytes.front())) bytes.remove_prefix(1);
}

// A row whose first bytes, `started`, have been taken already: the rest of it from the input,
// by the rule of read_row.
bool finish_row(ParseState& state, std::string_view started, std::string& entries) {
  skip_spaces(started);
  if (started.empty()) {
    while (const auto c = state.peek()) {
      if (!is_whitespace(*c)) break;
      state.skip_byte();
    }
  }
  std::array<char, kEntrySize> row{};
  std::ranges::copy(started, row.begin());
  const std::size_t missing = kFieldsAndEnd - started.size();
  if (state.take(std::span<char>(row.data() + started.size(), missing)) < missing) return false;
  if (is_space(row[kEntryFields])) {
    row[kEntryFields + 1] = '\n';
    if (const auto c = state.peek(); c && is_whitespace(*c)) {
      row[kEntryFields + 1] = static_cast<char>(*c);
      state.skip_byte();
    }
  } else if (state.take(std::span<char>(row.data() + kFieldsAndEnd, 1)) < 1) {
    return false;
  }
  entries.append(row.data(), row.size());
  return true;
}

// Appends the row at the front of `rest` when all of it lies there, as the byte after a row's
// first end-of-line byte decides whether that byte is its second, and drops it from `rest`.
bool split_row(std::string_view& rest, std::string& entries) {
  skip_spaces(rest);
  if (rest.size() < kEntrySize) return false;
  std::size_t length = kEntrySize;
  char end = rest[kEntryFields + 1];
  if (is_space(rest[kEntryFields]) && !is_space(end)) {
    length = kFieldsAndEnd;
    end = '\n';
  }
  entries.append(rest.data(), kFieldsAndEnd);
  entries.push_back(end);
  rest.remove_prefix(length);
  return true;
}

// Room for one more entry. The room is made present ahead of the entries, a few thousand at a
// time: never more than the entries that come need.
class EntryRoom {
 public:
  explicit EntryRoom(const std::string& entries) : present_(entries.size()) {}

  bool make(ParseState& state, std::string& entries) {
    // A chain of sections may list the same entries many times over.
    if (entries.size() + kEntrySize > entries.capacity() &&
        !state.within_memory(2 * entries.capacity() + kEntrySize))
      return false;
    if (entries.size() + kEntrySize > present_ &&
        entries.size() + kEntrySize <= entries.capacity()) {
      const std::size_t ahead = std::min(kPresentAhead, entries.capacity() - present_);
      platform::prefault_for_write(entries.data() + present_, ahead);
      present_ += ahead;
    }
    return true;
  }

 private:
  static constexpr std::size_t kPresentAhead = std::size_t{4096} * kEntrySize;
  std::size_t present_;
};

}  // namespace

bool read_row(ParseState& state, std::string& entries) { return finish_row(state, {}, entries); }

void read_rows(ParseState& state, std::uint64_t count, std::uint64_t room, std::string& entries) {
  // Growing a string of millions of entries step by step copies it several times over.
  entries.reserve(static_cast<std::size_t>(
      std::min(platform::saturating_mul(count, std::uint64_t{kEntrySize}), room)));
  EntryRoom entry_room(entries);
  std::array<char, kRowsPerBlock * kShortestRow> block;
  for (std::uint64_t left = count; left > 0;) {
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(left, kRowsPerBlock));
    std::string_view rest(block.data(),
                          state.take(std::span<char>(block.data(), rows * kShortestRow)));
    // The rows that lie whole in the block, then the one it ends in (or the next, when it ends
    // between rows) finished from the input. At the shortest length per row, a block never
    // holds all its rows whole.
    while (true) {
      if (!entry_room.make(state, entries)) return;
      if (left == 1 || !split_row(rest, entries)) break;
      --left;
    }
    if (!finish_row(state, rest, entries)) {
      const auto error = state.failure() ? *state.failure()
                                         : platform::IoError(platform::IoErrorKind::UnexpectedEof,
                                                             "failed to fill whole buffer");
      LOG_WARN(kTarget, "{}: Error while reading xref table: {}", state.position_text(),
               error.text());
      entries.shrink_to_fit();
      return;
    }
    --left;
  }
}

}  // namespace quirepdf::cos
