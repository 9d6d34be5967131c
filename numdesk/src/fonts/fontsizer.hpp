#pragma once
// Measures and writes texts of one or more lines in one standard font at one point size. The
// texts are WinAnsiEncoding bytes; widths inside a line are in thousandths of the point size.
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "fonts/font_metrics.hpp"
#include "fonts/line_break.hpp"

namespace numdesk::pdf {

// Points.
struct TextExtent {
  double width = 0;
  double height = 0;
};

// How WriteLine places a line within its box; any other value writes like kAlignLeft.
inline constexpr int kAlignLeft = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignCentre = 3;

class Fontsizer {
 public:
  // `metrics` must be given and outlive the sizer; `leading`, the distance between baselines,
  // must be at least the point size. Either failure is a programming error that stops.
  Fontsizer(const FontMetrics* metrics, double point_size, double leading);

  const FontMetrics& Metrics() const { return *metrics_; }
  double PointSize() const { return point_size_; }
  double Leading() const { return leading_; }

  // The widest line by the number of lines times the leading. A break that ends the text
  // starts no further line.
  TextExtent Measure(std::string_view text) const;

  // A "BT" ... "ET" text object: font, leading, then each line ending in T*. The caller places
  // the origin, which is the first line's baseline.
  void Write(std::string_view text, std::string_view font_resource_name, std::ostream& out,
             int alignment, double box_width_points) const;

  // The kerned width of the line at `i`, which must not be at `end`, in thousandths of the
  // point size; moves `i` past the line and its break.
  static std::int64_t LineWidth(TextPosition& i, TextPosition end, const FontMetrics& metrics);

  // Writes the line at `i`, which must not be at `end`, as a TJ array shifted by the room left
  // in the box (thousandths of the point size) for right and centred alignment; moves `i` past
  // the line and its break.
  static void WriteLine(TextPosition& i, TextPosition end, const FontMetrics& metrics,
                        std::ostream& out, int alignment, double box_width);

 private:
  const FontMetrics* metrics_ = nullptr;
  double point_size_ = 0;
  double leading_ = 0;
};

}  // namespace numdesk::pdf
