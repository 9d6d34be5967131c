/*
 * Converts a captured anchor into a new rectangle for a resized parent. CaptureAnchor records the
 * control's four gaps to the parent and its size once; AnchoredRect later splits the flags into a
 * horizontal and a vertical AxisAnchor and places each axis independently with PlaceOnAxis.
 */
#include "controls/anchor_arithmetic.hpp"

#include "platform/saturate.hpp"

namespace numdesk {
namespace {

// One axis of an anchor: the near edge is left or top, the far edge right or bottom.
struct AxisAnchor {
  bool keep_near;
  bool keep_far;
  bool proportional;
  bool scale_near;
  bool scale_far;
  std::int32_t near_gap;
  std::int32_t far_gap;
  std::int32_t size;
};

struct Edges {
  std::int32_t near_edge;
  std::int32_t far_edge;
};

// Products are added to their edge as floating-point values and the sum truncated.
std::int32_t Truncated(double value) { return platform::saturating_cast<std::int32_t>(value); }

Edges PlaceOnAxis(const AxisAnchor& a, Edges parent, Edges current) {
  const double parent_near = parent.near_edge, parent_far = parent.far_edge;
  // Both gaps fixed: the size stretches, so parent 0..200 with gaps 10 and 20 gives 10..180.
  if (a.keep_near && a.keep_far)
    return {Truncated(parent_near + a.near_gap), Truncated(parent_far - a.far_gap)};
  if (a.proportional) {
    // s is the parent's extent over the captured extent: size 80 with gaps 10 and 10 is 100, so
    // parent 0..200 gives s 2 and, scaling both, 20..180.
    const double s =
        (parent_far - parent_near) / (static_cast<double>(a.size) + a.near_gap + a.far_gap);
    if (a.scale_near && a.scale_far)
      return {Truncated(parent_near + a.near_gap * s), Truncated(parent_far - a.far_gap * s)};
    // Near gap scaled, far gap fixed.
    if (a.scale_near || a.keep_far)
      return {Truncated(parent_near + a.near_gap * s), Truncated(parent_far - a.far_gap)};
    // Otherwise the near gap stays fixed and the far gap is scaled.
    return {Truncated(parent_near + a.near_gap), Truncated(parent_far - a.far_gap * s)};
  }
  // Only the far edge kept: the control keeps its captured size at its far gap.
  if (a.keep_far) {
    const std::int32_t far_edge = Truncated(parent_far - a.far_gap);
    return {Truncated(static_cast<double>(far_edge) - a.size), far_edge};
  }
  // Keeping only the near edge, or nothing, leaves the control where it is.
  return current;
}

}  // namespace

AnchorEntry CaptureAnchor(AnchorTableEntry anchor, const WindowRect& parent,
                          const WindowRect& control) {
  // Fields follow AnchorEntry's order: top, bottom, left, right gaps, then width and height.
  return {anchor.id,
          anchor.flags,
          control.top - parent.top,
          parent.bottom - control.bottom,
          control.left - parent.left,
          parent.right - control.right,
          control.Width(),
          control.Height()};
}

WindowRect AnchoredRect(const AnchorEntry& entry, const WindowRect& parent,
                        const WindowRect& current) {
  using namespace anchor;
  const unsigned f = entry.flags;
  const Edges x = PlaceOnAxis(
      {(f & kKeepLeft) != 0, (f & kKeepRight) != 0, (f & kProportionalX) != 0,
       (f & kScaleLeft) != 0, (f & kScaleRight) != 0, entry.left_gap, entry.right_gap, entry.width},
      {parent.left, parent.right}, {current.left, current.right});
  const Edges y = PlaceOnAxis(
      {(f & kKeepTop) != 0, (f & kKeepBottom) != 0, (f & kProportionalY) != 0, (f & kScaleTop) != 0,
       (f & kScaleBottom) != 0, entry.top_gap, entry.bottom_gap, entry.height},
      {parent.top, parent.bottom}, {current.top, current.bottom});
  // WindowRect takes left, top, right, bottom.
  return {x.near_edge, y.near_edge, x.far_edge, y.far_edge};
}

}  // namespace numdesk
