#pragma once
// Memory about to be written whole, made present in one call: a fault for each page as it is
// first written costs far more, above all in a virtual machine, where each one leaves it.
#include <cstddef>

namespace platform {

// The pages wholly inside [data, data + size). Nothing is written; where the system cannot
// (a kernel before 5.14), the pages come one by one as before.
void prefault_for_write(void* data, std::size_t size) noexcept;

}  // namespace platform
