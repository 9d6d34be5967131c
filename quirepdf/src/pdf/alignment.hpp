#pragma once
#include <cstdint>

namespace quirepdf::pdf {

// Horizontal alignment of a text block: of its lines within the block, and of the block on
// the page.
enum class Alignment : std::uint8_t { Left = 0, Center = 1, Right = 2 };

}  // namespace quirepdf::pdf
