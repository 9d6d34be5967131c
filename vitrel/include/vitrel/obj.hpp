#pragma once
// The common base of every PDF object kind. Every kind answers every operation; one that does
// not apply to it throws the matching type error with the object as culprit.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vitrel/doc.hpp"
#include "vitrel/obj_key.hpp"
#include "vitrel/reader.hpp"
#include "vitrel/refcptr.hpp"

namespace Cos {

class DocWriter;
class Obj;

// A dictionary entry: the decoded name without its slash, and the value.
struct DictEntry {
  std::string key;
  RefCPtr<Obj> value;
};
using DictIterator = std::list<DictEntry>::const_iterator;

class Obj : public RefCountBase {
 public:
  explicit Obj(RefCPtr<Doc> doc);
  ~Obj() override;

  // A direct copy belonging to `doc`, dirty and not contained.
  virtual RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const = 0;
  virtual bool IsShared() const = 0;
  virtual bool IsDirty() = 0;
  // -1, 0 or 1; objects of different kinds are ordered by kind.
  virtual int Compare(const RefCPtr<Obj>& other) = 0;
  // The object itself; a reference gives the object it refers to.
  virtual RefCPtr<Obj> Deref();

  virtual std::uint32_t GetOffset() const;
  virtual void SetOffset(std::uint32_t offset);

  virtual bool IsNull() const { return false; }
  virtual bool IsArray() const { return false; }
  virtual bool IsDict() const { return false; }
  virtual bool IsStream() const { return false; }
  virtual bool IsLiteral() const { return false; }
  virtual bool IsString() const { return false; }
  virtual bool IsName() const { return false; }

  virtual RefCPtr<Obj> GetDict();
  virtual bool GetBool();
  virtual std::int32_t GetInt();
  virtual double GetDouble();
  virtual std::string GetString();
  virtual std::string GetName();

  // A short text form for error messages.
  virtual void WriteDebug(std::ostream& out) const = 0;
  virtual bool IsEmpty() const = 0;
  virtual std::size_t Size() const = 0;

  virtual RefCPtr<Obj> At(std::size_t index);
  // The element's handle inside the array.
  virtual const RefCPtr<Obj>& AtInPlace(std::size_t index);
  virtual void PushBack(RefCPtr<Obj> obj);
  virtual void PushFront(RefCPtr<Obj> obj);

  virtual RefCPtr<Obj> Get(std::string_view key);
  virtual bool Has(std::string_view key);
  virtual std::size_t CopyFrom(const RefCPtr<Obj>& dict);
  virtual std::size_t Merge(const RefCPtr<Obj>& dict);
  virtual void Set(std::string_view key, RefCPtr<Obj> obj);
  virtual std::vector<RefCPtr<Obj>> Values();
  virtual DictIterator Begin();
  virtual DictIterator End();

  virtual void SetReaderFactory(std::unique_ptr<ReaderFactory> factory);
  virtual ReaderFactory* GetReaderFactory();

  virtual void Accept(DocWriter& writer) = 0;

  const RefCPtr<Doc>& GetDoc() const { return m_doc; }
  // The key of an indirect object (for a reference, the key it refers to).
  ObjKey GetKey() const;
  bool IsIndirect() const { return !m_key.IsDirect(); }
  RefCPtr<Obj> Clone() const { return Clone(m_doc); }
  // What `container` stores when this object is put into it: see the rules in obj.cpp.
  RefCPtr<Obj> ToContainee(Obj& container);

 protected:
  // Kinds of different classes compare by their class names: Array, DictBase, Name, Null,
  // Number, ObjRef, Stream, String.
  enum class KindOrder { Array, DictBase, Name, Null, Number, ObjRef, Stream, String };
  virtual KindOrder Kind() const = 0;
  // -1 or 1 by kind; only for objects of different kinds.
  int CompareKinds(const Obj& other) const;

  RefCPtr<Obj> Self() { return RefCPtr<Obj>(this); }
  RefCPtr<Obj> Self() const { return RefCPtr<Obj>(const_cast<Obj*>(this)); }

  bool m_contained = false;
  bool m_dirty = true;

 private:
  friend class Doc;
  friend class ObjRef;

  RefCPtr<Doc> m_doc;
  ObjKey m_key;
  std::uint32_t m_offset = 0;
};

// Groups the kinds that hold other objects.
class Container : public Obj {
 public:
  using Obj::Obj;
};

}  // namespace Cos
