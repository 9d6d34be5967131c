#include "platform/prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

// Asks the kernel to fault in, writable, only the whole pages inside the buffer; partial pages at
// either end are skipped.
void prefault_for_write(void* data, std::size_t size) noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
  // With 4096-byte pages, start 0x1010 and size 0x3000 give begin 0x2000 and end 0x4000: two
  // pages.
  const std::uintptr_t end = (start + size) & ~(page - 1);
  if (end > begin)
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace platform
