#pragma once
// The identifier of an indirect object: object number and generation.
#include <compare>
#include <cstdint>
#include <functional>
#include <string>

namespace quirepdf::cos {

struct Id {
  std::uint32_t index = 0;
  std::uint16_t generation = 0;

  friend constexpr auto operator<=>(const Id&, const Id&) = default;
  // "{index} {generation} R"
  std::string text() const;
  std::string debug() const;
};

}  // namespace quirepdf::cos

template <>
struct std::hash<quirepdf::cos::Id> {
  std::size_t operator()(const quirepdf::cos::Id& id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.index} << 16) | id.generation);
  }
};
