#pragma once
// The twelve standard fonts that the desktop offers, by font index: Times-Roman, Times-Bold,
// Times-Italic, Times-BoldItalic, Helvetica, Helvetica-Bold, Helvetica-Oblique,
// Helvetica-BoldOblique, Courier, Courier-Bold, Courier-Oblique, Courier-BoldOblique.
#include <cstdint>

#include "fonts/font_metrics.hpp"
#include "fonts/no_such_base_font_exception.hpp"

namespace numdesk::pdf {

inline constexpr std::int32_t kBaseFontCount = 12;

// The one metrics object of the font; throws NoSuchBaseFontException outside 0 to 11.
const FontMetrics& GetBaseFontMetrics(std::int32_t font_index);

}  // namespace numdesk::pdf
