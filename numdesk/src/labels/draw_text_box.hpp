#pragma once
// One text block placed inside a clipped box of a content stream, as labels and the label
// sheet's hint line are drawn.
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "fonts/fontsizer.hpp"

namespace numdesk {

struct TextBox {
  double x, y, width, height;
};

// `text` is WinAnsiEncoding; `flags` are the kLocation* bits of stamp/location_bits.hpp, and
// the block keeps `margin` from the box's edges it is aligned to. Without a top or bottom bit
// the block is centred vertically.
void DrawTextBox(std::string_view text, std::string_view font_resource_name,
                 const pdf::Fontsizer& sizer, const TextBox& box, std::ostream& content,
                 double margin, std::int32_t flags);

}  // namespace numdesk
