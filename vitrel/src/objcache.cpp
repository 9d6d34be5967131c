/*
 * Keeps objects by key in a hash index whose entries also sit on a circular list around
 * m_sentinel. From front to back the list holds the pinned entries, then m_head (the newest
 * unpinned entry), then older entries down to m_sentinel.prev. Get moves an unpinned hit to m_head
 * and Insert links new entries there. Trim evicts from the back once m_count, which counts
 * unpinned entries only, exceeds kCapacity.
 */
#include "vitrel/objcache.hpp"

#include "vitrel/assert.hpp"
#include "vitrel/obj.hpp"

namespace Cos {

// Eight buckets to start, with up to four entries per bucket on average before the index rehashes.
ObjCache::ObjCache() : m_index(8) { m_index.max_load_factor(4.0F); }

ObjCache::~ObjCache() {
  // Each entry is unlinked before its object goes, so nothing freed here sees a half-made list.
  while (m_sentinel.next != &m_sentinel) {
    Entry* const entry = m_sentinel.next;
    Unlink(entry);
    delete entry;
  }
}

void ObjCache::Unlink(Entry* entry) {
  entry->prev->next = entry->next;
  entry->next->prev = entry->prev;
}

void ObjCache::LinkBefore(Entry* entry, Entry* position) {
  entry->next = position;
  entry->prev = position->prev;
  position->prev->next = entry;
  position->prev = entry;
}

RefCPtr<Obj> ObjCache::Get(const ObjKey& key) {
  const auto found = m_index.find(key);
  if (found == m_index.end()) return {};
  Entry* const entry = found->second;
  // Pinned entries keep their place at the front, and the head is already where a hit would go.
  if (!entry->pinned && entry != m_head) {
    Unlink(entry);
    LinkBefore(entry, m_head);
    m_head = entry;
  }
  return entry->obj;
}

void ObjCache::Add(const RefCPtr<Obj>& pobj) {
  // A reference is never kept: its target is.
  VITREL_ASSERT(pobj->Deref() == pobj);
  const ObjKey key = pobj->GetKey();
  // A key already present keeps its entry; the new handle is dropped and recency is not touched.
  if (!m_index.contains(key)) Insert(pobj);
}

void ObjCache::Remove(const ObjKey& key) {
  const auto found = m_index.find(key);
  if (found == m_index.end()) return;
  Entry* const entry = found->second;
  m_index.erase(found);
  // Removing the newest entry makes the next older one the head, or the sentinel when none is
  // left.
  if (entry == m_head) m_head = entry->next;
  if (!entry->pinned) --m_count;
  Unlink(entry);
  delete entry;
}

void ObjCache::Insert(const RefCPtr<Obj>& obj) {
  auto* const entry = new Entry;
  entry->obj = obj;
  LinkBefore(entry, m_head);
  m_head = entry;
  m_index.emplace(obj->GetKey(), entry);
  if (++m_count > kCapacity) Trim();
}

void ObjCache::Trim() {
  Entry* entry = m_sentinel.prev;
  // Walks from the oldest entry toward m_head, which it never reaches; clean entries still held
  // elsewhere are passed over, so m_count can stay above kCapacity.
  while (entry != m_head && m_count > kCapacity) {
    Entry* const previous = entry->prev;
    if (entry->obj->IsDirty()) {
      // A dirty entry is pinned and moved to the front, which takes it out of the count without
      // evicting it.
      entry->pinned = true;
      Unlink(entry);
      LinkBefore(entry, m_sentinel.next);
      --m_count;
    } else if (entry->obj->RefCount() == 1) {
      m_index.erase(entry->obj->GetKey());
      Unlink(entry);
      delete entry;
      --m_count;
    }
    entry = previous;
  }
}

}  // namespace Cos
