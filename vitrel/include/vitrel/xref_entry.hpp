#pragma once
// One entry of a cross-reference table.
#include <cstdint>

namespace Cos {

struct XRefEntry {
  enum Status : std::int32_t { FREE = 0, IN_USE = 1, COMPRESSED = 2, UNKNOWN = 255 };

  std::int32_t generation = 0;
  // For a compressed entry, the number of the object stream that holds the object. Offsets
  // reach past 4 GiB: a classic table writes ten digits.
  std::uint64_t offset = 0;
  std::int32_t status = UNKNOWN;
};

}  // namespace Cos
