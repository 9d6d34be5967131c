/*
 * Maps each wire location to an edge and an alignment. Top rows take all three alignments, bottom
 * rows name left and right, and every other value, BottomCenter among them, falls to the default.
 */
#include "server/stamp_position.hpp"

#include "server/numerel.pb.h"

namespace numerengine::server {

StampPosition stamp_position(int location) {
  using quirepdf::pdf::Alignment;
  switch (location) {
    case numerel::TopLeft: return {true, Alignment::Left};
    case numerel::TopCenter: return {true, Alignment::Center};
    case numerel::TopRight: return {true, Alignment::Right};
    case numerel::BottomLeft: return {false, Alignment::Left};
    case numerel::BottomRight: return {false, Alignment::Right};
    default: return {false, Alignment::Center};
  }
}

}  // namespace numerengine::server
