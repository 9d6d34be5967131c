#pragma once
// What a cross-reference table is written through: as a classic table or as a stream.
#include <cstdint>

#include "vitrel/refcptr.hpp"
#include "vitrel/xref_entry.hpp"

namespace Cos {

class Obj;

class XRefTableWriter {
 public:
  virtual ~XRefTableWriter() = default;

  virtual void BeginTable() = 0;
  virtual void BeginSubsection(std::uint32_t first, std::uint32_t count) = 0;
  virtual void WriteEntry(const XRefEntry& entry) = 0;
  virtual void WriteTrailerDict(const RefCPtr<Obj>& trailer) = 0;
};

}  // namespace Cos
