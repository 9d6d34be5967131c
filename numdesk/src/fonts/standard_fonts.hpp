#pragma once
// The twelve standard PDF fonts that the desktop offers, by font index: the order of the Bates
// Numbers page's list and of the settings file.
#include <cstdint>
#include <string_view>

namespace numdesk {

inline constexpr std::int32_t kStandardFontCount = 12;

// The font's PostScript name, as the engine expects it in a stamp request ("Times-Roman" for
// index 0). Throws pdf::NoSuchBaseFontException for an index outside 0 to 11.
std::string_view StandardFontName(std::int32_t font_index);

}  // namespace numdesk
