/*
 * An ObjRef stands in a container for an indirect object, and its own key, set through Obj's
 * friend access, is the key it names. Target gives the object behind that key, as Deref does.
 * IsString and IsName answer false here without asking the target, while the other Is queries are
 * defined out of line. Kind places references among the other kinds, between Number and Stream.
 */
#pragma once
// A reference to an indirect object of its own document. Most operations are applied to the
// object it refers to; see obj_ref.cpp for those that are its own.
#include "vitrel/obj.hpp"

namespace Cos {

class ObjRef : public Obj {
 public:
  ObjRef(RefCPtr<Doc> doc, ObjKey key);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  bool IsShared() const override { return RefCount() > 1; }
  // A reference always reports clean, whatever its target's state, so as an array element it never
  // makes the array dirty.
  bool IsDirty() override { return false; }
  int Compare(const RefCPtr<Obj>& other) override;
  RefCPtr<Obj> Deref() override;

  bool IsNull() const override;
  bool IsArray() const override;
  bool IsDict() const override;
  bool IsStream() const override;
  bool IsLiteral() const override;
  bool IsString() const override { return false; }
  bool IsName() const override { return false; }

  RefCPtr<Obj> GetDict() override;
  bool GetBool() override;
  std::int32_t GetInt() override;
  double GetDouble() override;
  std::string GetString() override;
  std::string GetName() override;

  void WriteDebug(std::ostream& out) const override;
  bool IsEmpty() const override;
  std::size_t Size() const override;

  RefCPtr<Obj> At(std::size_t index) override;
  const RefCPtr<Obj>& AtInPlace(std::size_t index) override;
  void PushBack(RefCPtr<Obj> obj) override;
  void PushFront(RefCPtr<Obj> obj) override;

  RefCPtr<Obj> Get(std::string_view key) override;
  bool Has(std::string_view key) override;
  std::size_t CopyFrom(const RefCPtr<Obj>& dict) override;
  std::size_t Merge(const RefCPtr<Obj>& dict) override;
  void Set(std::string_view key, RefCPtr<Obj> obj) override;
  std::vector<RefCPtr<Obj>> Values() override;
  DictIterator Begin() override;
  DictIterator End() override;

  void SetReaderFactory(std::unique_ptr<ReaderFactory> factory) override;
  ReaderFactory* GetReaderFactory() override;

  void Accept(DocWriter& writer) override;

  bool IsRef() const { return true; }
  // The same key as GetKey, which for a reference is the key it refers to.
  ObjKey GetRefKey() const { return GetKey(); }

 private:
  KindOrder Kind() const override { return KindOrder::ObjRef; }
  RefCPtr<Obj> Target() const;
};

}  // namespace Cos
