#include "fonts/fontsizer.hpp"

#include <algorithm>
#include <ostream>

#include "vitrel/assert.hpp"
#include "vitrel/cosconv.hpp"

namespace numdesk::pdf {

Fontsizer::Fontsizer(const FontMetrics* metrics, double point_size, double leading) {
  VITREL_ASSERT(metrics);  // Reports name this line and the next: keep both where they are.
  VITREL_ASSERT(leading >= point_size);
  metrics_ = metrics;
  point_size_ = point_size;
  leading_ = leading;
}

// Blanks are measured and kerned like any other byte.
std::int64_t Fontsizer::LineWidth(TextPosition& i, TextPosition end, const FontMetrics& metrics) {
  VITREL_ASSERT(i != end);  // Reports name this line: keep it where it is.
  if (SkipLineBreak(i, end)) return 0;
  std::uint8_t previous = static_cast<std::uint8_t>(*i++);
  std::int64_t width = metrics.Width(previous);
  while (i != end && !SkipLineBreak(i, end)) {
    const auto current = static_cast<std::uint8_t>(*i++);
    width += metrics.Kerning(previous, current) + metrics.Width(current);
    previous = current;
  }
  return width;
}

TextExtent Fontsizer::Measure(std::string_view text) const {
  std::int64_t widest = 0;
  TextExtent extent;
  for (TextPosition i = text.begin(); i != text.end();) {
    widest = std::max(widest, LineWidth(i, text.end(), *metrics_));
    extent.height += leading_;
  }
  extent.width = point_size_ / 1000 * static_cast<double>(widest);
  return extent;
}

void Fontsizer::Write(std::string_view text, std::string_view font_resource_name, std::ostream& out,
                      int alignment, double box_width_points) const {
  // Line widths are thousandths of the point size; so is the box that WriteLine aligns them in.
  const double box_width = box_width_points / (point_size_ / 1000);
  out << "BT\n";
  Cos::WriteName(font_resource_name, out);
  out << ' ';
  Cos::WriteReal(point_size_, out);
  out << " Tf\n";
  Cos::WriteReal(leading_, out);
  out << " TL\n";
  for (TextPosition i = text.begin(); i != text.end();)
    WriteLine(i, text.end(), *metrics_, out, alignment, box_width);
  out << "ET\n";
}

// A TJ number moves the next glyph left by thousandths of the point size, so the shift that
// pushes a line right and a kerning that pulls a pair together are both written negated.
// A run of bytes ends where a pair has a kerning; pairs without one stay in a single string.
// Runs are slices of the text itself: the line is written as it is read, without copies. Only
// a right or centred line is read twice, first on a copy of the position to measure it.
void Fontsizer::WriteLine(TextPosition& i, TextPosition end, const FontMetrics& metrics,
                          std::ostream& out, int alignment, double box_width) {
  VITREL_ASSERT(i != end);  // Reports name this line: keep it where it is.
  if (SkipLineBreak(i, end)) {
    out << "T*\n";
    return;
  }
  out << "[ ";
  if (alignment == kAlignRight || alignment == kAlignCentre) {
    TextPosition line = i;
    const auto line_width = static_cast<double>(LineWidth(line, end, metrics));
    // A line as wide as its box or wider starts at the box's left edge.
    if (box_width > line_width) {
      const double room = box_width - line_width;
      Cos::WriteReal(alignment == kAlignRight ? -room : -room * 0.5, out);
      out << ' ';
    }
  }
  TextPosition run = i++;
  TextPosition line_end = i;
  while (i != end && !SkipLineBreak(i, end)) {
    const int kerning =
        metrics.Kerning(static_cast<std::uint8_t>(i[-1]), static_cast<std::uint8_t>(*i));
    if (kerning != 0) {
      Cos::WriteString(std::string_view(run, i), out);
      out << ' ';
      Cos::WriteInteger(-kerning, out);
      out << ' ';
      run = i;
    }
    line_end = ++i;
  }
  Cos::WriteString(std::string_view(run, line_end), out);
  out << " ] TJ T*\n";
}

}  // namespace numdesk::pdf
