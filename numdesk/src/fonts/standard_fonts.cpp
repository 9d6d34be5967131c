/*
 * Maps a font index to the PostScript name a stamp request takes, checking the range first.
 */
#include "fonts/standard_fonts.hpp"

#include <array>

#include "fonts/no_such_base_font_exception.hpp"

namespace numdesk {
namespace {

// Same order as kByFontIndex in base_font_metrics.cpp, so one index names and measures one font.
constexpr std::array<std::string_view, kStandardFontCount> kNames{
    "Times-Roman",     "Times-Bold",        "Times-Italic",          "Times-BoldItalic",
    "Helvetica",       "Helvetica-Bold",    "Helvetica-Oblique",     "Helvetica-BoldOblique",
    "Courier",         "Courier-Bold",      "Courier-Oblique",       "Courier-BoldOblique",
};

}  // namespace

std::string_view StandardFontName(std::int32_t font_index) {
  if (font_index < 0 || font_index >= kStandardFontCount)
    throw pdf::NoSuchBaseFontException(font_index);
  return kNames[static_cast<std::size_t>(font_index)];
}

}  // namespace numdesk
