#pragma once
// Where a stamp goes on the page as it is displayed: the edge and the horizontal alignment of
// each of the six stamp locations.
#include "pdf/alignment.hpp"

namespace numerengine::server {

struct StampPosition {
  bool top;
  quirepdf::pdf::Alignment alignment;
};

// The wire carries the location as a number; one outside the six known values is taken as
// the bottom centre, the default location.
StampPosition stamp_position(int location);

}  // namespace numerengine::server
