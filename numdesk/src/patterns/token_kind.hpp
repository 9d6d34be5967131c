#pragma once
// What a code of a name pattern stands for. The numbered kinds index the numbers of a
// NamePatternContext; 8 is not used.
#include <cstdint>

namespace numdesk {

enum class TokenKind : std::int32_t {
  kBatesNumber = 0,
  kBatesCount = 1,
  kDocNumber = 2,
  kDocCount = 3,
  kPageNumber = 4,
  kPageCount = 5,
  kFirstBates = 6,
  kLastBates = 7,
  kFileName = 9,
  kNoBatesNumber = 10,
};

inline constexpr int kNumberedKindCount = 8;

constexpr bool IsNumberedKind(TokenKind kind) {
  return static_cast<int>(kind) >= 0 && static_cast<int>(kind) < kNumberedKindCount;
}

}  // namespace numdesk
