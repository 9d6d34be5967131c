#pragma once
// The widths and kerning of the six proportional standard fonts, indexed by WinAnsiEncoding
// code. win_ansi_metrics_table.cpp is generated from Adobe's AFM files by
// quirepdf/tools/afm_to_table.py --encoding winansi.
#include <array>
#include <cstdint>
#include <span>

namespace numdesk::pdf {

inline constexpr int kFirstWinAnsiCode = 32;
inline constexpr int kWinAnsiWidthCount = 224;  // codes 32 to 255

struct KerningPair {
  std::int32_t key;         // first code * 256 + second code
  std::int32_t adjustment;  // thousandths of the point size; never 0
};

struct WinAnsiFaceTable {
  std::array<double, kWinAnsiWidthCount> widths;  // thousandths of the point size
  std::span<const KerningPair> kerning;           // sorted by key; keys unique
};

extern const WinAnsiFaceTable kTimesRomanTable;
extern const WinAnsiFaceTable kTimesBoldTable;
extern const WinAnsiFaceTable kTimesItalicTable;
extern const WinAnsiFaceTable kTimesBoldItalicTable;
extern const WinAnsiFaceTable kHelveticaTable;
extern const WinAnsiFaceTable kHelveticaBoldTable;

}  // namespace numdesk::pdf
