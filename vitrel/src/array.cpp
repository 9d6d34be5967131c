/*
 * A PDF array held as a sequence of object handles: elements are added at either end, read by
 * index, compared element by element and handed to a DocWriter in order. The dirty flag is set by
 * every insertion, is latched on by IsDirty when any element reports dirty, and is cleared only
 * once Accept has sent the whole array to a writer.
 */
#include "vitrel/array.hpp"

#include <ostream>

#include "vitrel/doc_writer.hpp"
#include "vitrel/errors.hpp"

namespace Cos {

Array::Array(RefCPtr<Doc> doc) : Container(std::move(doc)) {}

// Each element is cloned into `doc` and added through PushBack, so the copy always starts out
// dirty.
RefCPtr<Obj> Array::Clone(const RefCPtr<Doc>& doc) const {
  RefCPtr<Obj> copy(new Array(doc));
  for (const RefCPtr<Obj>& element : m_elements) copy->PushBack(element->Clone(doc));
  return copy;
}

bool Array::IsShared() const {
  if (RefCount() > 1) return true;
  for (const RefCPtr<Obj>& element : m_elements)
    if (element->IsShared()) return true;
  return false;
}

bool Array::IsDirty() {
  // Once an element has been found dirty, the flag stays set and later calls return without
  // scanning until Accept clears it.
  if (m_dirty) return true;
  for (const RefCPtr<Obj>& element : m_elements) {
    if (element->IsDirty()) {
      m_dirty = true;
      return true;
    }
  }
  return false;
}

int Array::Compare(const RefCPtr<Obj>& other) {
  const RefCPtr<Obj> target = other->Deref();
  auto* array = dynamic_cast<Array*>(target.Get());
  if (array == nullptr) return CompareKinds(*target);
  const std::size_t common = std::min(m_elements.size(), array->m_elements.size());
  for (std::size_t i = 0; i < common; ++i)
    if (const int order = m_elements[i]->Compare(array->m_elements[i]); order != 0) return order;
  // When the arrays are equal up to the shorter length, the shorter one sorts first: [1 2] against
  // [1 2 3] gives -1.
  if (m_elements.size() == array->m_elements.size()) return 0;
  return m_elements.size() < array->m_elements.size() ? -1 : 1;
}

void Array::WriteDebug(std::ostream& out) const {
  out << '[';
  for (std::size_t i = 0; i < m_elements.size(); ++i) {
    if (i > 0) out << ' ';
    m_elements[i]->WriteDebug(out);
  }
  out << ']';
}

// Returns a new handle to the element, with the IndexError of AtInPlace for an index at or past
// the size.
RefCPtr<Obj> Array::At(std::size_t index) { return AtInPlace(index); }

const RefCPtr<Obj>& Array::AtInPlace(std::size_t index) {
  if (index >= m_elements.size()) throw IndexError(Self(), index);
  return m_elements[index];
}

void Array::PushBack(RefCPtr<Obj> obj) {
  m_dirty = true;
  m_elements.push_back(obj->ToContainee(*this));
}

void Array::PushFront(RefCPtr<Obj> obj) {
  m_dirty = true;
  m_elements.push_front(obj->ToContainee(*this));
}

std::vector<RefCPtr<Obj>> Array::Values() {
  return std::vector<RefCPtr<Obj>>(m_elements.begin(), m_elements.end());
}

void Array::Accept(DocWriter& writer) {
  writer.BeginArray();
  for (std::size_t i = 0; i < m_elements.size(); ++i) {
    if (i == 0)
      writer.VisitFirstElement(m_elements[i]);
    else
      writer.VisitNextElement(m_elements[i]);
  }
  writer.EndArray();
  m_dirty = false;
}

}  // namespace Cos
