/*
 * Builds the first request sent to an engine: a request for the font-initializing URI whose map
 * names, for each standard PDF font, the Liberation font that stands in for it. The table's left
 * names are the keys and its right names the values.
 */
#include "pool/font_request.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "protocol/os_string_units.hpp"
#include "text/wide_text.hpp"

namespace numdesk {
namespace {

// Liberation Mono, Sans and Serif have the metrics of Courier New, Arial and Times New Roman.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kFontNames{{
    {"Courier", "Liberation-Mono"},
    {"Courier-Oblique", "Liberation-Mono-Italic"},
    {"Courier-Bold", "Liberation-Mono-Bold"},
    {"Courier-BoldOblique", "Liberation-Mono-Bold-Italic"},
    {"Helvetica", "Liberation-Sans"},
    {"Helvetica-Oblique", "Liberation-Sans-Italic"},
    {"Helvetica-Bold", "Liberation-Sans-Bold"},
    {"Helvetica-BoldOblique", "Liberation-Sans-Bold-Italic"},
    {"Times-Roman", "Liberation-Serif"},
    {"Times-Italic", "Liberation-Serif-Italic"},
    {"Times-Bold", "Liberation-Serif-Bold"},
    {"Times-BoldItalic", "Liberation-Serif-Bold-Italic"},
}};

}  // namespace

numerel::RequestWrapper FontRequest() {
  numerel::RequestWrapper request;
  request.set_uri("/nmv/initialize_fonts");
  auto& fonts = *request.mutable_initialize_fonts()->mutable_ttf_path();
  // Each right-hand name is widened from UTF-8 and then turned into the OS string form the
  // protocol carries. The map is keyed by name, so a repeated left name would keep only its last
  // value.
  for (const auto& [standard, magick] : kFontNames)
    fonts[std::string(standard)] = ToOsString(Utf8ToWide(magick));
  return request;
}

}  // namespace numdesk
