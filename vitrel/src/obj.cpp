/*
 * Supplies the base object's default behaviour. Every typed accessor or container operation a kind
 * does not support throws an error naming this object. Offsets and keys exist only on indirect
 * objects. ToContainee checks an object before a container stores it.
 */
#include "vitrel/obj.hpp"

#include "vitrel/doc.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/obj_ref.hpp"

namespace Cos {

Obj::Obj(RefCPtr<Doc> doc) : m_doc(std::move(doc)) {}
Obj::~Obj() = default;

// A direct object is its own target; references override this.
RefCPtr<Obj> Obj::Deref() { return Self(); }

// Only indirect objects have an offset to read or set.
std::uint32_t Obj::GetOffset() const {
  if (!IsIndirect()) throw NoOffsetError(Self());
  return m_offset;
}

void Obj::SetOffset(std::uint32_t offset) {
  if (!IsIndirect()) throw NoOffsetError(Self());
  m_offset = offset;
}

RefCPtr<Obj> Obj::GetDict() { throw NoDictError(Self()); }
bool Obj::GetBool() { throw NotBoolError(Self()); }
std::int32_t Obj::GetInt() { throw NotIntegerError(Self()); }
double Obj::GetDouble() { throw NotDoubleError(Self()); }
std::string Obj::GetString() { throw NotStringError(Self()); }
std::string Obj::GetName() { throw NotNameError(Self()); }

RefCPtr<Obj> Obj::At(std::size_t) { throw NotArrayError(Self()); }
const RefCPtr<Obj>& Obj::AtInPlace(std::size_t) { throw NotArrayError(Self()); }
void Obj::PushBack(RefCPtr<Obj>) { throw NotArrayError(Self()); }
void Obj::PushFront(RefCPtr<Obj>) { throw NotArrayError(Self()); }

RefCPtr<Obj> Obj::Get(std::string_view) { throw NotDictError(Self()); }
bool Obj::Has(std::string_view) { throw NotDictError(Self()); }
std::size_t Obj::CopyFrom(const RefCPtr<Obj>&) { throw NotDictError(Self()); }
std::size_t Obj::Merge(const RefCPtr<Obj>&) { throw NotDictError(Self()); }
void Obj::Set(std::string_view, RefCPtr<Obj>) { throw NotDictError(Self()); }
// Any object that is not a dictionary gives a one-element list holding itself.
std::vector<RefCPtr<Obj>> Obj::Values() { return {Self()}; }
DictIterator Obj::Begin() { throw NotDictError(Self()); }
DictIterator Obj::End() { throw NotDictError(Self()); }

void Obj::SetReaderFactory(std::unique_ptr<ReaderFactory>) { throw NotStreamError(Self()); }
ReaderFactory* Obj::GetReaderFactory() { throw NotStreamError(Self()); }

ObjKey Obj::GetKey() const {
  if (!IsIndirect()) throw IndirectError(Self());
  return m_key;
}

// Returns -1 if this kind sorts before the other and 1 otherwise. Callers use it once they have
// found the kinds differ.
int Obj::CompareKinds(const Obj& other) const { return Kind() < other.Kind() ? -1 : 1; }

// The checks run in order: same document, then indirect objects, then self, then an existing
// container. Example: an indirect object inserted twice gives two separate references, while a
// direct object inserted a second time throws AlreadyContainedError.
RefCPtr<Obj> Obj::ToContainee(Obj& container) {
  if (m_doc != container.m_doc) throw DocMismatchError(Self());
  // An indirect object, or a reference to one, is stored as a new reference.
  if (IsIndirect()) return RefCPtr<Obj>(new ObjRef(container.m_doc, m_key));
  if (this == &container) throw ContainSelfError(Self());
  if (m_contained) throw AlreadyContainedError(Self());
  m_contained = true;
  return Self();
}

}  // namespace Cos
