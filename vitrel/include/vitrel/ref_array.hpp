#pragma once
// An array of references to indirect objects of its document, kept as runs of evenly spaced
// object numbers rather than as one object per element: the Kids of a document of a million
// pages, numbered one after another, cost a few bytes instead of tens of megabytes. It takes
// only indirect objects (IndirectError for a direct one); its elements are new references.
#include <cstdint>
#include <vector>

#include "vitrel/obj.hpp"

namespace Cos {

class RefArray : public Container {
 public:
  explicit RefArray(RefCPtr<Doc> doc);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  bool IsShared() const override { return RefCount() > 1; }
  bool IsDirty() override { return m_dirty; }
  int Compare(const RefCPtr<Obj>& other) override;
  bool IsArray() const override { return true; }
  void WriteDebug(std::ostream& out) const override;
  bool IsEmpty() const override { return m_size == 0; }
  std::size_t Size() const override { return m_size; }
  RefCPtr<Obj> At(std::size_t index) override;
  // The element's handle, valid until the next call.
  const RefCPtr<Obj>& AtInPlace(std::size_t index) override;
  void PushBack(RefCPtr<Obj> obj) override;
  void PushFront(RefCPtr<Obj> obj) override;
  std::vector<RefCPtr<Obj>> Values() override;
  void Accept(DocWriter& writer) override;

 private:
  // first, first + step, ... (count numbers), all of one generation.
  struct Run {
    std::uint32_t first;
    std::int64_t step;
    std::uint64_t count;
    std::uint32_t generation;
  };

  KindOrder Kind() const override { return KindOrder::Array; }
  ObjKey KeyAt(std::size_t index) const;

  std::vector<Run> m_runs;
  std::size_t m_size = 0;
  RefCPtr<Obj> m_element;  // what AtInPlace hands out
};

// A new direct RefArray of `doc`.
RefCPtr<Obj> NewRefArray(const RefCPtr<Doc>& doc);

}  // namespace Cos
