#include "platform/request_memory.hpp"

#include <malloc.h>

#include <fmt/format.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
void __sanitizer_purge_allocator();
std::size_t __sanitizer_get_heap_size();
std::size_t __sanitizer_get_current_allocated_bytes();
}
#endif

namespace platform {
namespace {

// Free memory up to this stays with the heap: given back, its pages would fault in again in the
// next request, which costs a few milliseconds each time for a few megabytes.
constexpr std::size_t kKeptFree = std::size_t{4} << 20;

}  // namespace

RequestMemory::RequestMemory(std::size_t ceiling, std::size_t taken) {
  const std::size_t held = heap_count::held_bytes.load(std::memory_order_relaxed);
  const std::size_t start = held > taken ? held - taken : 0;
  const std::size_t limit = start > SIZE_MAX - ceiling ? SIZE_MAX : start + ceiling;
  heap_count::ceiling.store(ceiling, std::memory_order_relaxed);
  heap_count::exceeded.store(held > limit, std::memory_order_relaxed);
  heap_count::limit.store(limit, std::memory_order_relaxed);
}

RequestMemory::~RequestMemory() {
  heap_count::limit.store(SIZE_MAX, std::memory_order_relaxed);
  heap_count::exceeded.store(false, std::memory_order_relaxed);
}

void release_free_memory() noexcept {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator serves every block, and keeps freed ones in its quarantine.
  if (__sanitizer_get_heap_size() - __sanitizer_get_current_allocated_bytes() > kKeptFree)
    __sanitizer_purge_allocator();
#else
  if (::mallinfo2().fordblks > kKeptFree) ::malloc_trim(0);
#endif
}

std::string memory_size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  if (bytes != 0 && bytes % kGiB == 0) return fmt::format("{} GiB", bytes / kGiB);
  if (bytes != 0 && bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  return fmt::format("{} bytes", bytes);
}

IoError request_memory_error() {
  return IoError(
      IoErrorKind::OutOfMemory,
      fmt::format("the document needs more than {} of memory",
                  memory_size_text(heap_count::ceiling.load(std::memory_order_relaxed))));
}

}  // namespace platform
