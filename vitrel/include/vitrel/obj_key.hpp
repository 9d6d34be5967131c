#pragma once
// The identity of an indirect object; (0, 0) marks a direct one.
#include <cstddef>
#include <cstdint>

namespace Cos {

struct ObjKey {
  std::uint32_t number = 0;
  std::uint32_t generation = 0;

  bool IsDirect() const { return number == 0 && generation == 0; }
  friend bool operator==(const ObjKey&, const ObjKey&) = default;
};

struct ObjKeyHash {
  std::size_t operator()(const ObjKey& key) const {
    return (static_cast<std::size_t>(key.generation) << 20) ^ key.number;
  }
};

}  // namespace Cos
