/*
 * Implements a reference to an indirect object by its key. Nearly every query and change is
 * forwarded to the target, which is looked up again on each call through the document's GetObject,
 * so it can throw or give a null for a free entry. Compare first checks whether both sides name
 * the same key. Writing and debug output show only the "n g R" form, never the target's content.
 */
#include "vitrel/obj_ref.hpp"

#include <ostream>

#include "vitrel/doc.hpp"
#include "vitrel/doc_writer.hpp"
#include "vitrel/errors.hpp"

namespace Cos {

ObjRef::ObjRef(RefCPtr<Doc> doc, ObjKey key) : Obj(std::move(doc)) { m_key = key; }

// Only the same document is supported; any other document throws NotImplementedError.
RefCPtr<Obj> ObjRef::Clone(const RefCPtr<Doc>& doc) const {
  if (doc != GetDoc()) throw NotImplementedError("(Across different docs) ObjRef::Clone");
  return RefCPtr<Obj>(new ObjRef(doc, m_key));
}

int ObjRef::Compare(const RefCPtr<Obj>& other) {
  // Two references to one object are equal without looking it up.
  if (other->IsIndirect() && other->m_key == m_key) return 0;
  return Target()->Compare(other);
}

RefCPtr<Obj> ObjRef::Deref() { return Target(); }

// Nothing is cached; each call fetches the target through the document again.
RefCPtr<Obj> ObjRef::Target() const { return GetDoc()->GetObject(m_key); }

// Type tests answer for the target, so a reference to a dictionary reports itself as a dictionary.
bool ObjRef::IsNull() const { return Target()->IsNull(); }
bool ObjRef::IsArray() const { return Target()->IsArray(); }
bool ObjRef::IsDict() const { return Target()->IsDict(); }
bool ObjRef::IsStream() const { return Target()->IsStream(); }
bool ObjRef::IsLiteral() const { return Target()->IsLiteral(); }

RefCPtr<Obj> ObjRef::GetDict() { return Target()->GetDict(); }
bool ObjRef::GetBool() { return Target()->GetBool(); }
std::int32_t ObjRef::GetInt() { return Target()->GetInt(); }
double ObjRef::GetDouble() { return Target()->GetDouble(); }
std::string ObjRef::GetString() { return Target()->GetString(); }
std::string ObjRef::GetName() { return Target()->GetName(); }

// Prints "12 0 R" style text without fetching the target.
void ObjRef::WriteDebug(std::ostream& out) const {
  out << m_key.number << ' ' << m_key.generation << " R";
}

bool ObjRef::IsEmpty() const { return Target()->IsEmpty(); }
std::size_t ObjRef::Size() const { return Target()->Size(); }

RefCPtr<Obj> ObjRef::At(std::size_t index) { return Target()->At(index); }
// The document keeps the target alive, so the element's handle outlives this call.
const RefCPtr<Obj>& ObjRef::AtInPlace(std::size_t index) { return Target()->AtInPlace(index); }
// Changes the target in place, so every reference to the same key sees the change.
void ObjRef::PushBack(RefCPtr<Obj> obj) { Target()->PushBack(std::move(obj)); }
void ObjRef::PushFront(RefCPtr<Obj> obj) { Target()->PushFront(std::move(obj)); }

RefCPtr<Obj> ObjRef::Get(std::string_view key) { return Target()->Get(key); }
bool ObjRef::Has(std::string_view key) { return Target()->Has(key); }
std::size_t ObjRef::CopyFrom(const RefCPtr<Obj>& dict) { return Target()->CopyFrom(dict); }
std::size_t ObjRef::Merge(const RefCPtr<Obj>& dict) { return Target()->Merge(dict); }
void ObjRef::Set(std::string_view key, RefCPtr<Obj> obj) { Target()->Set(key, std::move(obj)); }
std::vector<RefCPtr<Obj>> ObjRef::Values() { return Target()->Values(); }
DictIterator ObjRef::Begin() { return Target()->Begin(); }
DictIterator ObjRef::End() { return Target()->End(); }

void ObjRef::SetReaderFactory(std::unique_ptr<ReaderFactory> factory) {
  Target()->SetReaderFactory(std::move(factory));
}
ReaderFactory* ObjRef::GetReaderFactory() { return Target()->GetReaderFactory(); }

// Only the reference is written here; the target is written separately as its own object.
void ObjRef::Accept(DocWriter& writer) { writer.VisitRef(m_key); }

}  // namespace Cos
