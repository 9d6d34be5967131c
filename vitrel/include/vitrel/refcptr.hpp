#pragma once
// A counted handle: it owns exactly one count of its object while it holds one.
#include <concepts>
#include <cstddef>
#include <utility>

#include "vitrel/assert.hpp"
#include "vitrel/ref_count_base.hpp"

namespace Cos {

template <class T>
class RefCPtr {
 public:
  RefCPtr() = default;
  RefCPtr(std::nullptr_t) {}
  // Takes a new count of `pointer` (the first handle of a new object brings it to 1).
  RefCPtr(T* pointer) : m_pt(pointer) {
    if (m_pt != nullptr) m_pt->AddRef();
  }
  RefCPtr(const RefCPtr& other) : RefCPtr(other.m_pt) {}
  // A handle to a derived class converts to one to its base.
  template <class U>
  requires std::derived_from<U, T> RefCPtr(const RefCPtr<U>& other) : RefCPtr(other.Get()) {}
  // Moving hands the count over; the source becomes empty.
  RefCPtr(RefCPtr&& other) noexcept : m_pt(std::exchange(other.m_pt, nullptr)) {}
  template <class U>
  requires std::derived_from<U, T> RefCPtr(RefCPtr<U>&& other)
  noexcept : m_pt(other.Detach()) {}

  ~RefCPtr() {
    if (m_pt != nullptr) m_pt->Release();
  }

  // Counts the new object before releasing the old one, so assigning a handle to itself, or
  // to a handle that only the old object keeps alive, never frees what is being stored.
  RefCPtr& operator=(const RefCPtr& other) {
    T* const incoming = other.m_pt;
    if (incoming != nullptr) incoming->AddRef();
    T* const outgoing = std::exchange(m_pt, incoming);
    if (outgoing != nullptr) outgoing->Release();
    return *this;
  }
  // A self-move empties the source first, so nothing is released and the object stays.
  RefCPtr& operator=(RefCPtr&& other) noexcept {
    T* const outgoing = std::exchange(m_pt, std::exchange(other.m_pt, nullptr));
    if (outgoing != nullptr) outgoing->Release();
    return *this;
  }

  T* operator->() const {
    VITREL_ASSERT(m_pt);
    return m_pt;
  }
  T& operator*() const {
    VITREL_ASSERT(m_pt);
    return *m_pt;
  }

  // Neither of these asserts.
  T* Get() const { return m_pt; }
  bool IsEmpty() const { return m_pt == nullptr; }
  explicit operator bool() const { return m_pt != nullptr; }

  // Gives up the count without releasing it; the caller now owns it.
  T* Detach() { return std::exchange(m_pt, nullptr); }

  friend bool operator==(const RefCPtr& a, const RefCPtr& b) { return a.m_pt == b.m_pt; }

 private:
  T* m_pt = nullptr;
};

}  // namespace Cos
