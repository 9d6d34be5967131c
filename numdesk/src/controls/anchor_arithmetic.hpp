#pragma once
// Where an anchored control goes when its parent is resized: from the gaps to the parent's
// edges and the size taken once, it keeps some gaps fixed and scales others with the parent.
// Rectangles are window rectangles: right and bottom lie one past the last pixel.
#include <cstdint>

namespace numdesk {

struct WindowRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

namespace anchor {
inline constexpr unsigned kKeepLeft = 0x001;
inline constexpr unsigned kKeepRight = 0x002;
inline constexpr unsigned kKeepTop = 0x004;
inline constexpr unsigned kKeepBottom = 0x008;
inline constexpr unsigned kScaleLeft = 0x010;
inline constexpr unsigned kScaleRight = 0x020;
inline constexpr unsigned kScaleTop = 0x040;
inline constexpr unsigned kScaleBottom = 0x080;
inline constexpr unsigned kProportionalX = 0x100;
inline constexpr unsigned kProportionalY = 0x200;
}  // namespace anchor

// A page's anchor table lists these, ended by an id of 0.
struct AnchorTableEntry {
  int id = 0;
  unsigned flags = 0;
};

struct AnchorEntry {
  int id = 0;
  unsigned flags = 0;
  std::int32_t top_gap = 0;
  std::int32_t bottom_gap = 0;
  std::int32_t left_gap = 0;
  std::int32_t right_gap = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const AnchorEntry&, const AnchorEntry&) = default;
};

AnchorEntry CaptureAnchor(AnchorTableEntry anchor, const WindowRect& parent,
                          const WindowRect& control);
// The control's new window rectangle in the resized `parent`; `current` is where it is now.
WindowRect AnchoredRect(const AnchorEntry& entry, const WindowRect& parent,
                        const WindowRect& current);

}  // namespace numdesk
