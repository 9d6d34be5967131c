#include "vitrel/doc.hpp"

#include "vitrel/errors.hpp"
#include "vitrel/obj.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/obj_ref.hpp"

namespace Cos {

Doc::Doc() = default;
Doc::~Doc() = default;

RefCPtr<Doc> Doc::New() {
  RefCPtr<Doc> doc(new Doc);
  const RefCPtr<Obj> catalog = doc->AddIndirect(NewDict(doc));
  RefCPtr<Obj> trailer = NewDict(doc);
  trailer->Set("Root", catalog);
  doc->m_trailer = std::move(trailer);
  return doc;
}

RefCPtr<Obj> Doc::AddIndirect(const RefCPtr<Obj>& obj) {
  // An object that already has a key keeps it: numbering it again would give one object
  // two numbers.
  if (!obj->IsIndirect()) {
    obj->m_key = ObjKey{m_nextObjectNumber++, 0};
    m_objects.emplace(obj->m_key, obj);
  }
  return RefCPtr<Obj>(new ObjRef(RefCPtr<Doc>(this), obj->m_key));
}

RefCPtr<Obj> Doc::GetObject(const ObjKey& key) {
  const auto found = m_objects.find(key);
  if (found == m_objects.end()) throw BadObjectRefError(key.number, key.generation);
  return found->second;
}

void Doc::Close() {
  m_trailer = {};
  // Moved out first: objects freed here release this document while the table is cleared.
  auto objects = std::move(m_objects);
  m_objects.clear();
  objects.clear();
}

}  // namespace Cos
