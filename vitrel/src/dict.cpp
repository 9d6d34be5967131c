/*
 * Implements the dictionary object, kept in two structures: a list of entries in the order each
 * key was last set, and an index from key to list position for lookup. Set appends a new key or
 * moves an existing one to the end, and sets a dirty flag that Accept clears after it hands the
 * entries to a DocWriter in list order. Compare walks the index in key order instead, so two
 * dictionaries built in different orders can still compare equal. Copy and merge take a snapshot
 * of the source's entries first and clone each value into this dictionary's document.
 */
#include "vitrel/dict.hpp"

#include <ostream>
#include <utility>

#include "vitrel/cosconv.hpp"
#include "vitrel/doc_writer.hpp"
#include "vitrel/literal.hpp"

namespace Cos {
namespace {

// The other's entries taken before any is set here, so that a dictionary can copy or merge
// itself without walking entries that Set keeps moving to the end.
std::vector<std::pair<std::string, RefCPtr<Obj>>> entries_of(const RefCPtr<Obj>& dict) {
  std::vector<std::pair<std::string, RefCPtr<Obj>>> entries;
  for (auto it = dict->Begin(), end = dict->End(); it != end; ++it)
    entries.emplace_back(it->key, it->value);
  return entries;
}

}  // namespace

DictBase::DictBase(RefCPtr<Doc> doc) : Container(std::move(doc)) {}

// Clones the values into the target document through CopyFrom, so nested direct values are
// deep-copied rather than shared.
RefCPtr<Obj> DictBase::Clone(const RefCPtr<Doc>& doc) const {
  RefCPtr<Obj> copy(new DictBase(doc));
  copy->CopyFrom(Self());
  return copy;
}

// Recursive: a dictionary counts as shared if it has more than one handle or if any value anywhere
// below it is shared.
bool DictBase::IsShared() const {
  if (RefCount() > 1) return true;
  for (const DictEntry& entry : m_entries)
    if (entry.value->IsShared()) return true;
  return false;
}

// Recursive over the values, so a change to a nested value marks every dictionary that holds it as
// dirty.
bool DictBase::IsDirty() {
  if (m_dirty) return true;
  for (const DictEntry& entry : m_entries)
    if (entry.value->IsDirty()) return true;
  return false;
}

// An entry whose value is null counts as absent. Example: {A 1} equals {A 1 B null}. In {A 1}
// against {B 2}, key A sorts first and its value is not null, so the result is -1. Anything that
// is not a dictionary is ordered by kind.
int DictBase::Compare(const RefCPtr<Obj>& other) {
  const RefCPtr<Obj> target = other->Deref();
  auto* dict = dynamic_cast<DictBase*>(target.Get());
  if (dict == nullptr) return CompareKinds(*target);
  // Both walk their keys in ascending order; an entry with a null value counts as absent.
  auto mine = m_index.begin();
  auto theirs = dict->m_index.begin();
  for (;;) {
    if (mine == m_index.end()) {
      for (; theirs != dict->m_index.end(); ++theirs)
        if (!theirs->second->value->IsNull()) return -1;
      return 0;
    }
    if (theirs == dict->m_index.end()) {
      for (; mine != m_index.end(); ++mine)
        if (!mine->second->value->IsNull()) return 1;
      return 0;
    }
    // std::string::compare, so keys are ordered byte by byte.
    const int keys = mine->first.compare(theirs->first);
    if (keys < 0) {
      if (!mine->second->value->IsNull()) return -1;
      ++mine;
    } else if (keys > 0) {
      if (!theirs->second->value->IsNull()) return 1;
      ++theirs;
    } else {
      if (const int order = mine->second->value->Compare(theirs->second->value); order != 0)
        return order;
      ++mine;
      ++theirs;
    }
  }
}

// Shows entries in list order, with keys escaped the same way they are written in a document.
void DictBase::WriteDebug(std::ostream& out) const {
  out << "<<";
  bool first = true;
  for (const DictEntry& entry : m_entries) {
    if (!first) out << ' ';
    first = false;
    WriteName(entry.key, out);
    out << ' ';
    entry.value->WriteDebug(out);
  }
  out << ">>";
}

// A missing key yields a fresh Null, never an empty handle. Only Has can tell a missing key apart
// from one that stores null.
RefCPtr<Obj> DictBase::Get(std::string_view key) {
  const auto found = m_index.find(key);
  if (found == m_index.end()) return RefCPtr<Obj>(new Null(GetDoc()));
  return found->second->value;
}

bool DictBase::Has(std::string_view key) { return m_index.contains(key); }

// Keys that already exist are overwritten and moved to the end. The count returned includes them.
std::size_t DictBase::CopyFrom(const RefCPtr<Obj>& dict) {
  const auto entries = entries_of(dict);
  for (const auto& [key, value] : entries) Set(key, value->Clone(GetDoc()));
  return entries.size();
}

// Only fills keys that are missing or hold a direct null. A key holding a reference is kept even
// if its target is null. Example: this {A 1, B null} merged with {A 2, B 3, C 4} sets B and C and
// returns 2.
std::size_t DictBase::Merge(const RefCPtr<Obj>& dict) {
  std::size_t merged = 0;
  for (const auto& [key, value] : entries_of(dict)) {
    const RefCPtr<Obj> present = Get(key);
    if (present->IsIndirect() || !present->IsNull()) continue;
    Set(key, value->Clone(GetDoc()));
    ++merged;
  }
  return merged;
}

void DictBase::Set(std::string_view key, RefCPtr<Obj> obj) {
  m_dirty = true;
  const auto found = m_index.find(key);
  if (found == m_index.end()) {
    m_entries.push_back(DictEntry{std::string(key), std::move(obj)});
    // The index stores the list iterator of the entry just appended. List iterators stay valid as
    // other entries are added or moved.
    m_index.emplace(std::string(key), std::prev(m_entries.end()));
    return;
  }
  const auto entry = found->second;
  // splice moves the node without invalidating it, so the index entry still points at it.
  m_entries.splice(m_entries.end(), m_entries, entry);
  entry->value = std::move(obj);
}

std::vector<RefCPtr<Obj>> DictBase::Values() {
  std::vector<RefCPtr<Obj>> values;
  values.reserve(m_entries.size());
  for (const DictEntry& entry : m_entries) values.push_back(entry.value);
  return values;
}

// Keys are escaped into one reused text buffer. The writer is told which entry comes first, so
// that it can place separators.
void DictBase::Accept(DocWriter& writer) {
  writer.BeginDict();
  std::string key_text;
  bool first = true;
  for (const DictEntry& entry : m_entries) {
    NameToText(entry.key, key_text);
    if (first)
      writer.VisitFirstEntry(key_text, entry.value);
    else
      writer.VisitNextEntry(key_text, entry.value);
    first = false;
  }
  writer.EndDict();
  m_dirty = false;
}

}  // namespace Cos
