#pragma once
// A PDF dictionary. Entries are kept in the order their keys were last set, and indexed by
// key (byte-wise ascending) for lookup and comparison.
#include <map>

#include "vitrel/obj.hpp"

namespace Cos {

class DictBase : public Container {
 public:
  explicit DictBase(RefCPtr<Doc> doc);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  bool IsShared() const override;
  bool IsDirty() override;
  int Compare(const RefCPtr<Obj>& other) override;
  bool IsDict() const override { return true; }
  RefCPtr<Obj> GetDict() override { return Self(); }
  void WriteDebug(std::ostream& out) const override;
  bool IsEmpty() const override { return m_entries.empty(); }
  std::size_t Size() const override { return m_entries.size(); }

  // A new direct Null when the key is absent (nothing is added).
  RefCPtr<Obj> Get(std::string_view key) override;
  bool Has(std::string_view key) override;
  // Sets a clone of each of the other's values, in its order; returns how many.
  std::size_t CopyFrom(const RefCPtr<Obj>& dict) override;
  // As CopyFrom, but only where this dictionary has no value or a direct null.
  std::size_t Merge(const RefCPtr<Obj>& dict) override;
  // Stores the value as given and moves the key to the end of the order.
  void Set(std::string_view key, RefCPtr<Obj> obj) override;
  std::vector<RefCPtr<Obj>> Values() override;
  DictIterator Begin() override { return m_entries.cbegin(); }
  DictIterator End() override { return m_entries.cend(); }
  void Accept(DocWriter& writer) override;

 private:
  KindOrder Kind() const override { return KindOrder::DictBase; }

  std::list<DictEntry> m_entries;
  std::map<std::string, std::list<DictEntry>::iterator, std::less<>> m_index;
};

}  // namespace Cos
