// The global operator new and delete of a program that bounds the memory of its requests
// (platform/request_memory.hpp): blocks come from malloc as with the library's own, and each
// one is counted by what it takes of the heap, its usable size and the allocator's header
// before it, which delete can learn again whichever form it is given.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "platform/request_memory.hpp"

namespace {

// The size word that the allocator keeps before every block it hands out: a million small
// blocks take 8 MB more than their usable sizes say.
constexpr std::size_t kBlockHeader = sizeof(std::size_t);

std::size_t heap_taken(void* block) noexcept { return ::malloc_usable_size(block) + kBlockHeader; }

void count_taken(void* block) noexcept {
  namespace heap = platform::heap_count;
  const std::size_t size = heap_taken(block);
  const std::size_t held = heap::held_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  if (held > heap::limit.load(std::memory_order_relaxed)) [[unlikely]]
    heap::exceeded.store(true, std::memory_order_relaxed);
}

void give_back(void* block) noexcept {
  if (block == nullptr) return;
  platform::heap_count::held_bytes.fetch_sub(heap_taken(block), std::memory_order_relaxed);
  std::free(block);
}

void* try_take(std::size_t size, std::size_t alignment) noexcept {
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  return ::posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// As the standard operator new: the new-handler is called until it gives up.
void* take(std::size_t size, std::size_t alignment) {
  while (true) {
    if (void* block = try_take(size, alignment)) {
      count_taken(block);
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* take_or_null(std::size_t size, std::size_t alignment) noexcept {
  try {
    return take(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return take(size, kPlain); }
void* operator new[](std::size_t size) { return take(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return take_or_null(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return take_or_null(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return take(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return take(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return take_or_null(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return take_or_null(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { give_back(block); }
void operator delete[](void* block) noexcept { give_back(block); }
void operator delete(void* block, std::size_t) noexcept { give_back(block); }
void operator delete[](void* block, std::size_t) noexcept { give_back(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { give_back(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { give_back(block); }
void operator delete(void* block, std::align_val_t) noexcept { give_back(block); }
void operator delete[](void* block, std::align_val_t) noexcept { give_back(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { give_back(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { give_back(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  give_back(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  give_back(block);
}
