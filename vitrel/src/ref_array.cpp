/*
 * Holds an array of references compactly as runs, each standing for count object numbers first,
 * first + step, first + 2·step and so on, all with one generation. Elements are made as fresh
 * reference objects on each access rather than stored. Accept streams them to a DocWriter run by
 * run. PushBack grows the last run when the new key continues it; PushFront always opens a new
 * run.
 */
#include "vitrel/ref_array.hpp"

#include <algorithm>
#include <ostream>

#include "vitrel/doc_writer.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/obj_ref.hpp"

namespace Cos {

RefArray::RefArray(RefCPtr<Doc> doc) : Container(std::move(doc)) {}

RefCPtr<Obj> NewRefArray(const RefCPtr<Doc>& doc) { return RefCPtr<Obj>(new RefArray(doc)); }

RefCPtr<Obj> RefArray::Clone(const RefCPtr<Doc>& doc) const {
  auto* copy = new RefArray(doc);
  // The handle owns the copy at once, so it is freed if copying the runs throws.
  const RefCPtr<Obj> held(copy);
  copy->m_runs = m_runs;
  copy->m_size = m_size;
  return held;
}

ObjKey RefArray::KeyAt(std::size_t index) const {
  if (index >= m_size) throw IndexError(Self(), index);
  // Index 4 over runs of counts 3 and 2 is past the first run, leaves 1, and gives the second
  // run's first + step.
  for (const Run& run : m_runs) {
    if (index < run.count) {
      const std::int64_t number =
          static_cast<std::int64_t>(run.first) + run.step * static_cast<std::int64_t>(index);
      return ObjKey{static_cast<std::uint32_t>(number), run.generation};
    }
    index -= run.count;
  }
  throw IndexError(Self(), index);  // not reached: the runs hold m_size numbers
}

RefCPtr<Obj> RefArray::At(std::size_t index) {
  return RefCPtr<Obj>(new ObjRef(GetDoc(), KeyAt(index)));
}

const RefCPtr<Obj>& RefArray::AtInPlace(std::size_t index) {
  // The reference is kept in m_element so the returned one stays valid until the next call.
  m_element = At(index);
  return m_element;
}

void RefArray::PushBack(RefCPtr<Obj> obj) {
  if (obj->GetDoc() != GetDoc()) throw DocMismatchError(obj);
  const ObjKey key = obj->GetKey();
  m_dirty = true;
  ++m_size;
  if (!m_runs.empty()) {
    Run& last = m_runs.back();
    // Distance from the run's last number: after 5, 7, 9 (first 5, step 2, count 3) a push of 10
    // gives 10 − 9 = 1, which fails the match and opens run {10, 0, 1}.
    const std::int64_t step = static_cast<std::int64_t>(key.number) -
                              (static_cast<std::int64_t>(last.first) +
                               last.step * static_cast<std::int64_t>(last.count - 1));
    if (last.generation == key.generation && (last.count == 1 || step == last.step)) {
      // A one-element run takes whatever step the second number gives, even zero or a negative
      // one.
      if (last.count == 1) last.step = step;
      ++last.count;
      return;
    }
  }
  m_runs.push_back(Run{key.number, 0, 1, key.generation});
}

void RefArray::PushFront(RefCPtr<Obj> obj) {
  if (obj->GetDoc() != GetDoc()) throw DocMismatchError(obj);
  const ObjKey key = obj->GetKey();
  m_dirty = true;
  ++m_size;
  m_runs.insert(m_runs.begin(), Run{key.number, 0, 1, key.generation});
}

std::vector<RefCPtr<Obj>> RefArray::Values() {
  std::vector<RefCPtr<Obj>> values;
  values.reserve(m_size);
  for (std::size_t i = 0; i < m_size; ++i) values.push_back(At(i));
  return values;
}

int RefArray::Compare(const RefCPtr<Obj>& other) {
  const RefCPtr<Obj> target = other->Deref();
  if (!target->IsArray()) return CompareKinds(*target);
  const std::size_t common = std::min(Size(), target->Size());
  for (std::size_t i = 0; i < common; ++i)
    if (const int order = At(i)->Compare(target->At(i)); order != 0) return order;
  if (Size() == target->Size()) return 0;
  return Size() < target->Size() ? -1 : 1;
}

void RefArray::WriteDebug(std::ostream& out) const {
  out << '[';
  for (std::size_t i = 0; i < m_size; ++i) {
    const ObjKey key = KeyAt(i);
    out << (i > 0 ? " " : "") << key.number << ' ' << key.generation << " R";
  }
  out << ']';
}

void RefArray::Accept(DocWriter& writer) {
  writer.BeginArray();
  std::size_t index = 0;
  for (const Run& run : m_runs) {
    // The run's numbers are made directly, rather than through KeyAt, which would scan the runs
    // again for each index.
    for (std::uint64_t i = 0; i < run.count; ++i, ++index) {
      const std::int64_t number =
          static_cast<std::int64_t>(run.first) + run.step * static_cast<std::int64_t>(i);
      const RefCPtr<Obj> element(
          new ObjRef(GetDoc(), ObjKey{static_cast<std::uint32_t>(number), run.generation}));
      if (index == 0)
        writer.VisitFirstElement(element);
      else
        writer.VisitNextElement(element);
    }
  }
  writer.EndArray();
  m_dirty = false;
}

}  // namespace Cos
