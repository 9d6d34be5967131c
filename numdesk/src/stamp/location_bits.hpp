#pragma once
// The desktop keeps a stamp's position as bits; the engine's messages name one of six places.
#include <cstdint>

#include "protocol/numerel.pb.h"

namespace numdesk {

// Neither left nor right means centred horizontally.
inline constexpr std::int32_t kLocationLeft = 1;
inline constexpr std::int32_t kLocationRight = 2;
inline constexpr std::int32_t kLocationTop = 4;
inline constexpr std::int32_t kLocationBottom = 8;

// Whether the stamp is at the left or the right, not centred.
constexpr bool HasSide(std::int32_t bits) { return (bits & (kLocationLeft | kLocationRight)) != 0; }

// Alternating stamps swap left and right after every page.
constexpr std::int32_t AlternateSide(std::int32_t bits) {
  return bits ^ (kLocationLeft | kLocationRight);
}

// Top, top left, top right, bottom left and bottom right map to their places; every other
// combination, bottom centred among them, is BottomCenter.
numerel::Location LocationFromBits(std::int32_t bits);

}  // namespace numdesk
