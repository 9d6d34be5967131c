#include "platform/request_memory.hpp"

#include <fmt/format.h>

namespace platform {

RequestMemory::RequestMemory(std::size_t ceiling) {
  const std::size_t start = heap_count::held_bytes.load(std::memory_order_relaxed);
  heap_count::ceiling.store(ceiling, std::memory_order_relaxed);
  heap_count::exceeded.store(false, std::memory_order_relaxed);
  heap_count::limit.store(start > SIZE_MAX - ceiling ? SIZE_MAX : start + ceiling,
                          std::memory_order_relaxed);
}

RequestMemory::~RequestMemory() {
  heap_count::limit.store(SIZE_MAX, std::memory_order_relaxed);
  heap_count::exceeded.store(false, std::memory_order_relaxed);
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
