#pragma once
// What a label sheet draws on its pages: the hint line at the foot of each page and the
// labels in their boxes. The writer and the bound of a sheet's size draw alike through these.
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "fonts/fontsizer.hpp"
#include "labels/draw_text_box.hpp"
#include "labels/label_papers.hpp"

namespace numdesk {

// The box of the label at `row` and `column`, from the page's bottom-left corner.
TextBox LabelBox(const LabelPaperLayout& layout, std::int32_t row, std::int32_t column);

// The hint about the print dialog's page scaling, centred just above the page's bottom edge,
// in the labels' font at 8 points, or smaller where the paper's printable width needs.
void DrawHint(std::string_view font_resource_name, const pdf::FontMetrics& metrics,
              const LabelPaperLayout& layout, std::ostream& content);

// One label: `text` is UTF-8, written in the font's WinAnsiEncoding, all of it inside the
// label (labels/label_fit.hpp).
void DrawLabel(std::string_view text, std::string_view font_resource_name,
               const pdf::Fontsizer& sizer, const TextBox& box, std::ostream& content,
               double margin, std::int32_t location_bits);

}  // namespace numdesk
