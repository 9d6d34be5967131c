/*
 * Gives a code's width in whole thousandths, or 0 outside the table.
 */
#include "fonts/font_metrics.hpp"

namespace numdesk::pdf {

int FontMetrics::Width(std::uint8_t code) const {
  const int index = code - FirstChar();
  if (index < 0 || index >= WidthCount()) return 0;
  return static_cast<int>(Widths()[index]);
}

}  // namespace numdesk::pdf
