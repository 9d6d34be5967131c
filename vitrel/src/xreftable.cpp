#include "vitrel/xreftable.hpp"

#include <string>

#include "vitrel/assert.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/xref_table_writer.hpp"

namespace Cos {

XRefEntry XRefTable::Get(std::uint32_t number) const {
  if (number >= Size()) {
    throw XRefTableException("Object number " + std::to_string(number) + " out of range " +
                             std::to_string(Size()));
  }
  return m_entries[number];
}

void XRefTable::Set(std::uint32_t number, std::int32_t generation, std::uint32_t offset,
                    std::int32_t status) {
  VITREL_ASSERT(status != XRefEntry::UNKNOWN);
  if (number >= Size()) m_entries.resize(std::size_t{number} + 1);
  m_entries[number] = XRefEntry{generation, offset, status};
}

void XRefTable::Resize(std::uint32_t size) { m_entries.resize(size); }

template <class Keep>
std::uint32_t XRefTable::Take(const XRefTable& other, Keep keep_here) {
  for (std::uint32_t number = 0; number < other.Size(); ++number) {
    const XRefEntry& entry = other.m_entries[number];
    if (entry.status == XRefEntry::UNKNOWN) continue;
    if (number >= Size()) m_entries.resize(std::size_t{number} + 1);
    if (!keep_here(m_entries[number])) m_entries[number] = entry;
  }
  return other.Size();
}

std::uint32_t XRefTable::CopyFrom(const XRefTable& other) {
  return Take(other, [](const XRefEntry&) { return false; });
}

std::uint32_t XRefTable::MergeUnknown(const XRefTable& other) {
  return Take(other, [](const XRefEntry& here) { return here.status != XRefEntry::UNKNOWN; });
}

std::uint32_t XRefTable::Write(XRefTableWriter& writer) const {
  writer.BeginTable();
  std::uint32_t number = 0;
  while (number < Size()) {
    if (m_entries[number].status == XRefEntry::UNKNOWN) {
      ++number;
      continue;
    }
    std::uint32_t end = number;
    while (end < Size() && m_entries[end].status != XRefEntry::UNKNOWN) ++end;
    writer.BeginSubsection(number, end - number);
    for (; number < end; ++number) writer.WriteEntry(m_entries[number]);
  }
  return Size();
}

}  // namespace Cos
