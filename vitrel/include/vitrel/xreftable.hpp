#pragma once
// The cross-reference entries of a document, indexed by object number. A large file has
// hundreds of thousands of them, so each is kept in 8 bytes: its status, its generation
// (0 to 65535) and an offset below 2^40.
#include <cstdint>
#include <vector>

#include "vitrel/xref_entry.hpp"

namespace Cos {

class XRefTableWriter;

class XRefTable {
 public:
  std::uint32_t Size() const { return static_cast<std::uint32_t>(m_entries.size()); }
  // XRefTableException for a number at or beyond Size.
  XRefEntry Get(std::uint32_t number) const;
  // Grows the table as needed; an unknown status, or a generation or offset beyond what an
  // entry holds, is a programming error.
  void Set(std::uint32_t number, std::int32_t generation, std::uint64_t offset,
           std::int32_t status);
  // Truncates, or appends unknown entries.
  void Resize(std::uint32_t size);
  // Takes every known entry of `other`; returns its size.
  std::uint32_t CopyFrom(const XRefTable& other);
  // As CopyFrom, but keeps the entries known here.
  std::uint32_t MergeUnknown(const XRefTable& other);
  // One subsection per run of consecutive known entries; returns the size.
  std::uint32_t Write(XRefTableWriter& writer) const;

 private:
  template <class Keep>
  std::uint32_t Take(const XRefTable& other, Keep keep_here);
  static std::uint64_t Pack(const XRefEntry& entry);
  static XRefEntry Unpack(std::uint64_t packed);
  static bool IsUnknown(std::uint64_t packed);

  std::vector<std::uint64_t> m_entries;
};

}  // namespace Cos
