#pragma once
// Conversions that clamp instead of overflowing: a float that leaves an integer type's range
// is undefined behaviour in C++, and counts read from files must never wrap.
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace platform {

// Truncates toward zero; NaN gives 0; values beyond the range give its nearest end.
template <std::integral T>
constexpr T saturating_cast(double value) noexcept {
  if (value != value) return 0;  // NaN
  constexpr double lower = static_cast<double>(std::numeric_limits<T>::min());
  // 2^digits is exact in a double, while max() itself may round up to it.
  constexpr double upper = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (value <= lower) return std::numeric_limits<T>::min();
  if (value >= upper) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Narrows an integer, clamping it to the target's range.
template <std::integral T, std::integral U>
constexpr T saturating_narrow(U value) noexcept {
  if (std::cmp_less(value, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (std::cmp_greater(value, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max()
                                                : product;
}

}  // namespace platform
