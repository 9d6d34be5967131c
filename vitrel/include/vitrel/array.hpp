#pragma once
// A PDF array. A direct object goes into at most one array; an indirect one is stored as a
// reference to it (Obj::ToContainee).
#include <deque>

#include "vitrel/obj.hpp"

namespace Cos {

class Array : public Container {
 public:
  explicit Array(RefCPtr<Doc> doc);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  bool IsShared() const override;
  // A dirty element makes the array dirty for good.
  bool IsDirty() override;
  int Compare(const RefCPtr<Obj>& other) override;
  bool IsArray() const override { return true; }
  void WriteDebug(std::ostream& out) const override;
  bool IsEmpty() const override { return m_elements.empty(); }
  std::size_t Size() const override { return m_elements.size(); }
  RefCPtr<Obj> At(std::size_t index) override;
  const RefCPtr<Obj>& AtInPlace(std::size_t index) override;
  void PushBack(RefCPtr<Obj> obj) override;
  void PushFront(RefCPtr<Obj> obj) override;
  std::vector<RefCPtr<Obj>> Values() override;
  void Accept(DocWriter& writer) override;

 private:
  KindOrder Kind() const override { return KindOrder::Array; }

  std::deque<RefCPtr<Obj>> m_elements;
};

}  // namespace Cos
