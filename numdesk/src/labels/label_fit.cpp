#include "labels/label_fit.hpp"

#include <algorithm>
#include <cmath>

#include "stamp/location_bits.hpp"

namespace numdesk {

pdf::Fontsizer Shrunk(const pdf::Fontsizer& sizer, double scale) {
  const double point_size = std::floor(sizer.PointSize() * scale * 100) / 100;
  // The leading keeps its ratio to the size, so it stays at least the size.
  return pdf::Fontsizer(&sizer.Metrics(), point_size,
                        point_size * (sizer.Leading() / sizer.PointSize()));
}

namespace {

// Whether all of the text, placed as DrawTextBox places it, lies inside its box.
bool InsideBox(const pdf::TextExtent& block, double descent, double width, double height,
               double margin, std::int32_t flags) {
  const bool centred = (flags & (kLocationLeft | kLocationRight)) == 0;
  const bool across = centred ? block.width <= width : margin + block.width <= width;
  const bool down = (flags & kLocationBottom) ? margin >= descent && margin + block.height <= height
                                              : margin + block.height + descent <= height;
  return across && down;
}

}  // namespace

FittedText FitToBox(std::string_view text, const pdf::Fontsizer& sizer, double width, double height,
                    double margin, std::int32_t flags) {
  const pdf::TextExtent block = sizer.Measure(text);
  if (block.width <= 0 || sizer.PointSize() <= 0) return {sizer, margin};
  const double descent = kDeepestDescent * sizer.PointSize();
  // A text that shows whole stays as it is.
  if (InsideBox(block, descent, width, height, margin, flags)) return {sizer, margin};

  // The lines and the descenders of the last one: a top line's glyphs stay within its leading.
  const double block_height = block.height + descent;
  // The largest scale at which the text fits with at least `least_margin` around it, and with
  // its descent around it where that is more (a bottom line keeps its descenders in the box).
  const auto scale_with = [&](double least_margin) {
    return std::min({1.0, (width - 2 * least_margin) / block.width,
                     (height - 2 * least_margin) / block_height,
                     width / (block.width + 2 * descent), height / (block_height + 2 * descent)});
  };
  // The margin narrows as far as the text at its size needs, but not below the least margin.
  const double room = std::min((width - block.width) / 2, (height - block_height) / 2);
  const double fitted_margin = std::clamp(room, std::min(margin, kLeastFittedMargin), margin);
  const double scale = scale_with(fitted_margin);
  if (scale >= 1) return {sizer, std::max(fitted_margin, descent)};
  const pdf::Fontsizer shrunk = Shrunk(sizer, scale);
  return {shrunk, std::max(fitted_margin, kDeepestDescent * shrunk.PointSize())};
}

}  // namespace numdesk
