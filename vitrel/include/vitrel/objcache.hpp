#pragma once
// The indirect objects of a document, most recently used first. Clean objects that nobody
// else holds are dropped beyond the capacity; a dirty one is pinned instead, so that nothing
// unwritten is ever lost.
#include <cstddef>
#include <unordered_map>

#include "vitrel/obj_key.hpp"
#include "vitrel/refcptr.hpp"

namespace Cos {

class Obj;

class ObjCache {
  struct Entry {
    Entry* prev = this;
    Entry* next = this;
    RefCPtr<Obj> obj;
    bool pinned = false;
  };

 public:
  static constexpr std::size_t kCapacity = 199;

  ObjCache();
  ~ObjCache();
  ObjCache(const ObjCache&) = delete;
  ObjCache& operator=(const ObjCache&) = delete;

  // An empty handle when the key is not cached. A hit moves an unpinned entry to the front.
  RefCPtr<Obj> Get(const ObjKey& key);
  // Keeps an indirect object (IndirectError for a direct one); a key already cached keeps its
  // first object.
  void Add(const RefCPtr<Obj>& pobj);
  // Forgets the object with that key, pinned or not; nothing when it is not cached.
  void Remove(const ObjKey& key);

  // Pinned entries (the most recently pinned first), then the rest from the most to the
  // least recently used.
  class Iterator {
   public:
    explicit Iterator(const Entry* entry) : m_entry(entry) {}
    const RefCPtr<Obj>& operator*() const { return m_entry->obj; }
    Iterator& operator++() {
      m_entry = m_entry->next;
      return *this;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const Entry* m_entry;
  };
  Iterator begin() const { return Iterator(m_sentinel.next); }
  Iterator end() const { return Iterator(&m_sentinel); }

  // The number of unpinned entries.
  std::size_t Count() const { return m_count; }

 private:
  void Insert(const RefCPtr<Obj>& obj);
  void Trim();
  static void Unlink(Entry* entry);
  static void LinkBefore(Entry* entry, Entry* position);

  std::unordered_map<ObjKey, Entry*, ObjKeyHash> m_index;
  Entry m_sentinel;
  Entry* m_head = &m_sentinel;
  std::size_t m_count = 0;
};

}  // namespace Cos
