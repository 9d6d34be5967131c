#include "labels/label_drawing.hpp"

#include <string>

#include "labels/label_fit.hpp"
#include "labels/win_ansi_text.hpp"
#include "stamp/location_bits.hpp"

namespace numdesk {
namespace {

constexpr std::string_view kHint =
    "Labels not lining up?  Be sure to set \"Page Scaling\" to \"None\" in Adobe Acrobat's "
    "Print Dialog.";
constexpr double kHintPointSize = 8;
// Keeps the hint's baseline just above the page's bottom edge.
constexpr double kHintMargin = 1;
// Printers leave about a quarter inch at each side of the paper unprinted: a hint wider than
// what is left shrinks to it.
constexpr double kUnprintedSide = 18;

}  // namespace

TextBox LabelBox(const LabelPaperLayout& layout, std::int32_t row, std::int32_t column) {
  return TextBox{
      layout.left_margin + column * layout.column_pitch,
      layout.page_height - layout.top_margin - layout.label_height - row * layout.row_pitch,
      layout.label_width, layout.label_height};
}

void DrawHint(std::string_view font_resource_name, const pdf::FontMetrics& metrics,
              const LabelPaperLayout& layout, std::ostream& content) {
  const pdf::Fontsizer sizer(&metrics, kHintPointSize, kHintPointSize);
  const double printable_width = layout.page_width - 2 * kUnprintedSide;
  const double width = sizer.Measure(kHint).width;
  const pdf::Fontsizer hint_sizer =
      width > printable_width ? Shrunk(sizer, printable_width / width) : sizer;
  DrawTextBox(kHint, font_resource_name, hint_sizer,
              TextBox{0, 0, layout.page_width, layout.page_height}, content, kHintMargin,
              kLocationBottom);
}

void DrawLabel(std::string_view text, std::string_view font_resource_name,
               const pdf::Fontsizer& sizer, const TextBox& box, std::ostream& content,
               double margin, std::int32_t location_bits) {
  const std::string bytes = Utf8ToWinAnsi(text);
  // Clipped to its label, a text too large would lose what tells the labels apart.
  const FittedText fitted = FitToBox(bytes, sizer, box.width, box.height, margin, location_bits);
  DrawTextBox(bytes, font_resource_name, fitted.sizer, box, content, fitted.margin, location_bits);
}

}  // namespace numdesk
