/*
 * Maps position bits to one of the engine's six locations by exact match of the whole value.
 */
#include "stamp/location_bits.hpp"

namespace numdesk {

numerel::Location LocationFromBits(std::int32_t bits) {
  switch (bits) {
    case kLocationTop: return numerel::TopCenter;
    case kLocationTop | kLocationLeft: return numerel::TopLeft;
    case kLocationTop | kLocationRight: return numerel::TopRight;
    case kLocationBottom | kLocationLeft: return numerel::BottomLeft;
    case kLocationBottom | kLocationRight: return numerel::BottomRight;
    // Lone bottom (8), lone left (1) and zero all land here.
    default: return numerel::BottomCenter;
  }
}

}  // namespace numdesk
