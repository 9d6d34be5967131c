#pragma once
// A PDF document being built: its trailer and its indirect objects. A document and its
// objects hold each other; its owner calls Close before dropping the last handle.
#include <cstdint>
#include <unordered_map>

#include "vitrel/obj_key.hpp"
#include "vitrel/refcptr.hpp"

namespace Cos {

class Obj;

class Doc : public RefCountBase {
 public:
  // A document whose catalog is object 1 (an empty dictionary) and whose trailer is
  // <</Root 1 0 R>>.
  static RefCPtr<Doc> New();

  // Gives a direct object of this document the next object number and keeps it; returns a
  // reference to it.
  RefCPtr<Obj> AddIndirect(const RefCPtr<Obj>& obj);
  // The indirect object with that key (BadObjectRefError when there is none).
  RefCPtr<Obj> GetObject(const ObjKey& key);
  const RefCPtr<Obj>& GetTrailer() const { return m_trailer; }
  std::uint32_t NextObjectNumber() const { return m_nextObjectNumber; }

  // Drops the trailer and every kept object, breaking the cycle between them and this
  // document. The document cannot be used afterwards.
  void Close();

  ~Doc() override;

 private:
  Doc();

  RefCPtr<Obj> m_trailer;
  std::uint32_t m_nextObjectNumber = 1;
  std::unordered_map<ObjKey, RefCPtr<Obj>, ObjKeyHash> m_objects;
};

}  // namespace Cos
