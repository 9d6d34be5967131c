#pragma once
// The standard label papers that label sheets are laid out on, in the order the paper lists
// of the Run page and the Quick Labels dialog show them. Lengths are points.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace numdesk {

struct LabelPaperLayout {
  double top_margin;    // page's top edge to the first row's top
  double left_margin;   // page's left edge to the first column's left
  double row_pitch;     // one row's top to the next row's top
  double column_pitch;  // one column's left to the next column's left
  double label_width;
  double label_height;
  std::int32_t rows;
  std::int32_t columns;
  double page_width;
  double page_height;
};

struct LabelPaperEntry {
  std::u16string_view name;
  LabelPaperLayout layout;
};

inline constexpr std::size_t kLabelPaperCount = 15;

// By paper index; callers map an index outside the list to 0.
const std::array<LabelPaperEntry, kLabelPaperCount>& LabelPapers();

}  // namespace numdesk
