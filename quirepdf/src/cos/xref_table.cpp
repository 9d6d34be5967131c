/*
 * Parses a classic cross-reference table into raw 20-byte entries per subsection and decodes an
 * entry only when it is looked up or visited. After the "xref" keyword, parse reads subsection
 * headers (a first number and a count) until the trailer, the end of input, or a header that is
 * not two integers. Each subsection's entries are stored under its first number. lookup_raw,
 * visit_listed and max_object_number all read that map. OffByOneXrefTable wraps another section
 * and shifts every number it asks for up by one.
 */
#include "cos/xref_table.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "cos/byte_text.hpp"
#include "cos/parser.hpp"
#include "cos/xref_rows.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::xreftable";

// An unsigned decimal of exactly these bytes: digits, with one leading "+" allowed.
std::optional<std::uint64_t> parse_field(std::string_view bytes) {
  // Both fields are fixed slices of a line, so "0000000015" gives 15 and "+15" gives 15. A space
  // or any other non-digit byte anywhere in the slice gives nothing.
  if (!bytes.empty() && bytes.front() == '+') bytes.remove_prefix(1);
  if (bytes.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : bytes) {
    if (c < '0' || c > '9') return std::nullopt;
    // The callers pass ten or five bytes, so the value never overflows 64 bits.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::expected<XrefTable, platform::IoError> XrefTable::parse(ParseState& state,
                                                             std::uint64_t room) {
  state.skip_whitespace();
  expect_keyword(state, "xref");
  XrefTable table;
  while (true) {
    state.skip_whitespace();
    // Stops at the end of input or at a 't', which is taken as the start of the trailer, keeping
    // the subsections read so far.
    if (!state.peek()) {
      LOG_WARN(kTarget, "{}: Stream ended in xref table", state.position_text());
      break;
    }
    if (state.peek_is('t')) break;
    const ParsedObject first = parse_number(state);
    if (!first.is_integer) {
      LOG_WARN(kTarget, "{}: Expected object number in xref table", state.position_text());
      break;
    }
    state.skip_whitespace();
    const ParsedObject count = parse_number(state);
    if (!count.is_integer) {
      LOG_WARN(kTarget, "{}: Expected object count in xref table", state.position_text());
      break;
    }
    state.skip_whitespace();
    std::string entries;
    read_rows(state, platform::saturating_cast<std::uint64_t>(*count.object.as_number()), room,
              entries);
    // A later subsection with the same first number replaces the entries stored under it.
    table.subsections_[platform::saturating_cast<std::uint32_t>(*first.object.as_number())] =
        std::move(entries);
    // Stops once the parse state reports that memory ran out. Any failure recorded in the state
    // then outranks the subsections already read.
    if (!state.within_memory()) break;
  }
  if (state.failure()) return std::unexpected(*state.failure());
  // A table with no subsection header at all is refused.
  if (table.subsections_.empty())
    return std::unexpected(platform::IoError(platform::IoErrorKind::InvalidInput));
  return table;
}

namespace {

// The entry that one 20-byte line of the table gives.
XrefEntry entry_of_line(std::uint32_t number, std::string_view line) {
  // Byte 17 is the entry's type, and 'f' is free whatever the digits say. 'n' needs a ten-digit
  // offset at bytes 0-9 and a five-digit generation of at most 65535 at bytes 11-15. So
  // "0000000015 00000 n" yields offset 15, generation 0.
  if (line[17] == 'f') {
    LOG_TRACE(kTarget, "Object {} marked as free in xref table.", number);
    return {XrefEntry::Free{}};
  }
  if (line[17] == 'n') {
    const auto offset = parse_field(line.substr(0, 10));
    const auto generation = parse_field(line.substr(11, 5));
    if (offset && generation && *generation <= 65535) {
      LOG_TRACE(kTarget, "Parsed line in xref table for object {}: {} {} n", number, *offset,
                *generation);
      return {XrefEntry::Offset{*offset, static_cast<std::uint16_t>(*generation)}};
    }
    // An object in use at no place that can be read: refused by name, rather than read as an
    // object that does not exist.
    LOG_WARN(kTarget, "Failed to parse line in xref table for object {}: {}", number,
             byte_text(line));
    return {XrefEntry::Malformed::of(line)};
  }
  // Any other type byte reads as an entry that is not present.
  LOG_WARN(kTarget, "Failed to parse line in xref table for object {}: {}", number,
           byte_text(line));
  return {XrefEntry::NotPresent{}};
}

}  // namespace

XrefEntry XrefTable::lookup_raw(std::uint32_t number) const {
  auto found = subsections_.upper_bound(number);
  if (found == subsections_.begin()) return {XrefEntry::NotPresent{}};
  --found;
  // For example, number 12 in a subsection starting at 10 reads bytes 40 to 59.
  const std::uint64_t at = std::uint64_t{number - found->first} * kEntrySize;
  const std::string& entries = found->second;
  if (at >= entries.size()) return {XrefEntry::NotPresent{}};
  return entry_of_line(number, std::string_view(entries.data() + at, kEntrySize));
}

// The same walk as visit_subsections, reading each entry where it lies: a number within a
// subsection's own part is the one lookup_raw finds there.
void XrefTable::visit_listed(const ListedVisitor& visit) const {
  for (auto it = subsections_.begin(); it != subsections_.end(); ++it) {
    const auto next = std::next(it);
    const std::string& entries = it->second;
    // Subsections at 0 with 10 entries and at 5 with 3 entries visit 0-4 from the first and 5-7
    // from the second. The last subsection is capped at 2^32, so the 32-bit number never wraps.
    std::uint64_t end = std::uint64_t{it->first} + entries.size() / kEntrySize;
    end = std::min<std::uint64_t>(end, next != subsections_.end() ? std::uint64_t{next->first}
                                                                  : std::uint64_t{UINT32_MAX} + 1);
    const char* line = entries.data();
    for (std::uint64_t number = it->first; number < end; ++number, line += kEntrySize) {
      const auto n = static_cast<std::uint32_t>(number);
      // A visitor that returns false stops the whole walk, not just this subsection.
      if (!visit(n, entry_of_line(n, std::string_view(line, kEntrySize)))) return;
    }
  }
}

std::uint32_t XrefTable::max_object_number() const {
  if (subsections_.empty()) return 0;
  const auto& [first, entries] = *subsections_.rbegin();
  const std::uint64_t end = std::uint64_t{first} + entries.size() / kEntrySize;
  if (end == 0) {
    LOG_TRACE(kTarget, "max object number is zero!");
    return 0;
  }
  return platform::saturating_narrow<std::uint32_t>(end - 1);
}

XrefEntry OffByOneXrefTable::lookup_raw(std::uint32_t number) const {
  // The largest 32-bit number has no number one higher, so it reads as not present rather than
  // wrapping to 0.
  if (number == std::numeric_limits<std::uint32_t>::max()) return {XrefEntry::NotPresent{}};
  return table_->lookup_raw(number + 1);
}

std::uint32_t OffByOneXrefTable::max_object_number() const {
  return platform::saturating_narrow<std::uint32_t>(std::uint64_t{table_->max_object_number()} + 1);
}

void OffByOneXrefTable::visit_listed(const ListedVisitor& visit) const {
  table_->visit_listed([&](std::uint32_t number, const XrefEntry& entry) {
    // Inner object 0 is skipped by returning true, so the walk goes on. Inner 5 is reported as 4,
    // matching lookup_raw(4), which reads inner 5.
    return number == 0 || visit(number - 1, entry);
  });
}

}  // namespace quirepdf::cos
