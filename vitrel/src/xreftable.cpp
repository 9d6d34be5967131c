/*
 * Keeps one 64-bit word per object number, packing an entry's status, generation and byte offset;
 * slots never set hold the unknown status. Set and Resize grow the table with unknown padding, and
 * Get unpacks one entry. CopyFrom and MergeUnknown combine another table through Take. Write hands
 * each run of known entries to an XRefTableWriter as one subsection.
 */
#include "vitrel/xreftable.hpp"

#include <string>

#include "vitrel/assert.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/xref_table_writer.hpp"

namespace Cos {
namespace {

// Low to high: 8 bits of status, 16 of generation, 40 of offset.
constexpr int kGenerationShift = 8;
constexpr int kOffsetShift = 24;
constexpr std::uint64_t kMaxGeneration = 0xFFFF;
// The 40 offset bits sit above the 24 bits used by status and generation, so the three fields fill
// the word exactly.
constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << 40) - 1;
constexpr std::uint64_t kUnknown = XRefEntry::UNKNOWN;

}  // namespace

std::uint64_t XRefTable::Pack(const XRefEntry& entry) {
  VITREL_ASSERT(entry.generation >= 0 &&
                static_cast<std::uint64_t>(entry.generation) <= kMaxGeneration);
  VITREL_ASSERT(entry.offset <= kMaxOffset);
  VITREL_ASSERT(entry.status >= 0 && entry.status <= XRefEntry::UNKNOWN);
  // Example: status 1, generation 2 and offset 100 pack to 1 + 2·256 + 100·2^24 = 1677722113.
  return static_cast<std::uint64_t>(entry.status) |
         (static_cast<std::uint64_t>(entry.generation) << kGenerationShift) |
         (entry.offset << kOffsetShift);
}

XRefEntry XRefTable::Unpack(std::uint64_t packed) {
  return XRefEntry{static_cast<std::int32_t>((packed >> kGenerationShift) & kMaxGeneration),
                   packed >> kOffsetShift, static_cast<std::int32_t>(packed & 0xFF)};
}

// Only the status byte is tested, so a word counts as unknown whatever its other bits hold.
bool XRefTable::IsUnknown(std::uint64_t packed) { return (packed & 0xFF) == kUnknown; }

XRefEntry XRefTable::Get(std::uint32_t number) const {
  if (number >= Size()) {
    throw XRefTableException("Object number " + std::to_string(number) + " out of range " +
                             std::to_string(Size()));
  }
  return Unpack(m_entries[number]);
}

void XRefTable::Set(std::uint32_t number, std::int32_t generation, std::uint64_t offset,
                    std::int32_t status) {
  VITREL_ASSERT(status != XRefEntry::UNKNOWN);
  const std::uint64_t packed = Pack(XRefEntry{generation, offset, status});
  // Setting number 5 on an empty table gives six slots, with 0 to 4 unknown.
  if (number >= Size()) m_entries.resize(std::size_t{number} + 1, kUnknown);
  m_entries[number] = packed;
}

void XRefTable::Resize(std::uint32_t size) { m_entries.resize(size, kUnknown); }

// Copies known entries of other into this table. A slot already known here is overwritten unless
// keep_here returns true, and unknown entries of other never overwrite anything. Returns other's
// size, not the count copied.
template <class Keep>
std::uint32_t XRefTable::Take(const XRefTable& other, Keep keep_here) {
  for (std::uint32_t number = 0; number < other.Size(); ++number) {
    const std::uint64_t entry = other.m_entries[number];
    if (IsUnknown(entry)) continue;
    if (number >= Size()) m_entries.resize(std::size_t{number} + 1, kUnknown);
    if (IsUnknown(m_entries[number]) || !keep_here()) m_entries[number] = entry;
  }
  return other.Size();
}

std::uint32_t XRefTable::CopyFrom(const XRefTable& other) {
  return Take(other, [] { return false; });
}

std::uint32_t XRefTable::MergeUnknown(const XRefTable& other) {
  return Take(other, [] { return true; });
}

std::uint32_t XRefTable::Write(XRefTableWriter& writer) const {
  writer.BeginTable();
  std::uint32_t number = 0;
  while (number < Size()) {
    if (IsUnknown(m_entries[number])) {
      ++number;
      continue;
    }
    std::uint32_t end = number;
    while (end < Size() && !IsUnknown(m_entries[end])) ++end;
    writer.BeginSubsection(number, end - number);
    for (; number < end; ++number) writer.WriteEntry(Unpack(m_entries[number]));
  }
  return Size();
}

}  // namespace Cos
