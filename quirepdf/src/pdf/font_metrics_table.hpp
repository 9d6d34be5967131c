#pragma once
// The widths and kerning of the six proportional standard fonts, indexed by PDFDocEncoding
// byte. font_metrics_table.cpp is generated from Adobe's AFM files by
// quirepdf/tools/afm_to_table.py.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quirepdf::pdf {

struct KerningPair {
  std::uint8_t left;
  std::uint8_t right;
  std::int16_t adjustment;  // thousandths of the font size; never 0
};

struct FontMetricsTable {
  std::string_view face;
  std::array<std::int16_t, 256> widths;  // thousandths of the font size
  std::span<const KerningPair> kerning;  // sorted by left, then right byte
};

extern const FontMetricsTable kTimesRomanMetrics;
extern const FontMetricsTable kTimesBoldMetrics;
extern const FontMetricsTable kTimesItalicMetrics;
extern const FontMetricsTable kTimesBoldItalicMetrics;
extern const FontMetricsTable kHelveticaMetrics;
extern const FontMetricsTable kHelveticaBoldMetrics;

}  // namespace quirepdf::pdf
