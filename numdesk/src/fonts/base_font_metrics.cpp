/*
 * Serves the twelve standard fonts' metrics as fixed objects chosen by font index. Each BaseFace
 * pairs a PostScript name, the interface face name, a style number and a width-and-kerning table.
 * BaseFaceMetrics, a template on one such face, answers every FontMetrics query from it, and there
 * is one final subclass and one constexpr object per face. GetBaseFontMetrics checks the index and
 * returns a reference into kByFontIndex, so callers share objects that live for the whole program.
 */
#include "fonts/base_font_metrics.hpp"

#include <algorithm>
#include <array>

#include "fonts/win_ansi_metrics_table.hpp"

namespace numdesk::pdf {
namespace {

// Courier is fixed-pitch: every code is 600 wide, and no pair is kerned.
constexpr WinAnsiFaceTable kCourierTable = [] {
  // Zero-initialised, so the kerning span is empty and Kerning finds nothing for any Courier face.
  WinAnsiFaceTable table{};
  table.widths.fill(600);
  return table;
}();

// What the twelve classes differ in. The oblique Helvetica faces share their upright tables.
struct BaseFace {
  const char* postscript_name;
  const char16_t* windows_face_name;
  // 0 to 3 in the order of FontMetrics::Style: regular, bold, italic or oblique, bold italic or
  // bold oblique.
  int style;
  const WinAnsiFaceTable& table;
};

constexpr BaseFace kTimesRoman{"Times-Roman", u"Times", 0, kTimesRomanTable};
constexpr BaseFace kTimesBold{"Times-Bold", u"Times", 1, kTimesBoldTable};
constexpr BaseFace kTimesItalic{"Times-Italic", u"Times", 2, kTimesItalicTable};
constexpr BaseFace kTimesBoldItalic{"Times-BoldItalic", u"Times", 3, kTimesBoldItalicTable};
constexpr BaseFace kHelvetica{"Helvetica", u"Arial", 0, kHelveticaTable};
constexpr BaseFace kHelveticaBold{"Helvetica-Bold", u"Arial", 1, kHelveticaBoldTable};
constexpr BaseFace kHelveticaOblique{"Helvetica-Oblique", u"Arial", 2, kHelveticaTable};
constexpr BaseFace kHelveticaBoldOblique{"Helvetica-BoldOblique", u"Arial", 3, kHelveticaBoldTable};
constexpr BaseFace kCourier{"Courier", u"Courier New", 0, kCourierTable};
constexpr BaseFace kCourierBold{"Courier-Bold", u"Courier New", 1, kCourierTable};
constexpr BaseFace kCourierOblique{"Courier-Oblique", u"Courier New", 2, kCourierTable};
constexpr BaseFace kCourierBoldOblique{"Courier-BoldOblique", u"Courier New", 3, kCourierTable};

// Stateless: everything comes from the face that the class is made for.
template <const BaseFace& kFace>
class BaseFaceMetrics : public FontMetrics {
 public:
  int Kerning(std::uint8_t first, std::uint8_t second) const override {
    // Packs the pair the way the table keys are packed: 'A' (65) then 'V' (86) gives 16726.
    // lower_bound finds the first key not below it, and only an exact match yields an adjustment.
    const std::int32_t key = first * 256 + second;
    const auto pairs = kFace.table.kerning;
    const auto found = std::lower_bound(
        pairs.begin(), pairs.end(), key,
        [](const KerningPair& pair, std::int32_t wanted) { return pair.key < wanted; });
    return found != pairs.end() && found->key == key ? found->adjustment : 0;
  }
  const char* PostScriptName() const override { return kFace.postscript_name; }
  // Every face gives 224 widths from code 32 on, so Width maps code 32 to entry 0.
  int WidthCount() const override { return kWinAnsiWidthCount; }
  const double* Widths() const override { return kFace.table.widths.data(); }
  int FirstChar() const override { return kFirstWinAnsiCode; }
  const char16_t* WindowsFaceName() const override { return kFace.windows_face_name; }
  int Style() const override { return kFace.style; }

 protected:
  // Protected as in FontMetrics: these objects are never destroyed through a pointer.
  ~BaseFaceMetrics() = default;
};

class TimesRomanMetrics final : public BaseFaceMetrics<kTimesRoman> {};
class TimesBoldMetrics final : public BaseFaceMetrics<kTimesBold> {};
class TimesItalicMetrics final : public BaseFaceMetrics<kTimesItalic> {};
class TimesBoldItalicMetrics final : public BaseFaceMetrics<kTimesBoldItalic> {};
class HelveticaMetrics final : public BaseFaceMetrics<kHelvetica> {};
class HelveticaBoldMetrics final : public BaseFaceMetrics<kHelveticaBold> {};
class HelveticaObliqueMetrics final : public BaseFaceMetrics<kHelveticaOblique> {};
class HelveticaBoldObliqueMetrics final : public BaseFaceMetrics<kHelveticaBoldOblique> {};
class CourierMetrics final : public BaseFaceMetrics<kCourier> {};
class CourierBoldMetrics final : public BaseFaceMetrics<kCourierBold> {};
class CourierObliqueMetrics final : public BaseFaceMetrics<kCourierOblique> {};
class CourierBoldObliqueMetrics final : public BaseFaceMetrics<kCourierBoldOblique> {};

// Constant-initialised, so the objects are ready before any dynamic static initialiser runs.
constexpr TimesRomanMetrics kTimesRomanMetrics;
constexpr TimesBoldMetrics kTimesBoldMetrics;
constexpr TimesItalicMetrics kTimesItalicMetrics;
constexpr TimesBoldItalicMetrics kTimesBoldItalicMetrics;
constexpr HelveticaMetrics kHelveticaMetrics;
constexpr HelveticaBoldMetrics kHelveticaBoldMetrics;
constexpr HelveticaObliqueMetrics kHelveticaObliqueMetrics;
constexpr HelveticaBoldObliqueMetrics kHelveticaBoldObliqueMetrics;
constexpr CourierMetrics kCourierMetrics;
constexpr CourierBoldMetrics kCourierBoldMetrics;
constexpr CourierObliqueMetrics kCourierObliqueMetrics;
constexpr CourierBoldObliqueMetrics kCourierBoldObliqueMetrics;

// Position is the font index, from 0 for Times-Roman to 11 for Courier-BoldOblique, as
// base_font_metrics.hpp lists them.
constexpr std::array<const FontMetrics*, kBaseFontCount> kByFontIndex{
    &kTimesRomanMetrics,       &kTimesBoldMetrics,
    &kTimesItalicMetrics,      &kTimesBoldItalicMetrics,
    &kHelveticaMetrics,        &kHelveticaBoldMetrics,
    &kHelveticaObliqueMetrics, &kHelveticaBoldObliqueMetrics,
    &kCourierMetrics,          &kCourierBoldMetrics,
    &kCourierObliqueMetrics,   &kCourierBoldObliqueMetrics};

}  // namespace

const FontMetrics& GetBaseFontMetrics(std::int32_t font_index) {
  // -1 and 12 both throw with the index, so nothing past this line reads outside the array.
  if (font_index < 0 || font_index >= kBaseFontCount) throw NoSuchBaseFontException(font_index);
  return *kByFontIndex[font_index];
}

}  // namespace numdesk::pdf
