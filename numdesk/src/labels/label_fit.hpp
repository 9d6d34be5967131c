#pragma once
// How a text is set so that all of it shows in its box: at its own size and place where it
// shows whole; else the margin narrows and then the text shrinks, as one sets up a label sheet
// by hand. Lengths are points.
#include <cstdint>
#include <string_view>

#include "fonts/fontsizer.hpp"

namespace numdesk {

// No glyph of the twelve standard fonts reaches further below its baseline than this share of
// its point size (Courier's bounding box is the lowest, at -250), and none higher above it
// than the point size.
inline constexpr double kDeepestDescent = 0.25;
// What a text too large for its box keeps from the box's edges at least, unless the margin
// asked for is smaller: a millimetre, for a printer that places the sheet slightly off.
inline constexpr double kLeastFittedMargin = 3;

struct FittedText {
  pdf::Fontsizer sizer;
  double margin;
};

// `text` is WinAnsiEncoding, drawn with `sizer` in a box of `width` by `height`, `margin` from
// the edges that the kLocation* bits `flags` align it to. A text that shows whole so keeps its
// size and margin; one that would be cut keeps the margin, or its descent where that is more,
// from every edge.
FittedText FitToBox(std::string_view text, const pdf::Fontsizer& sizer, double width, double height,
                    double margin, std::int32_t flags);

// `sizer` at `scale` (at most 1) of its point size and leading, the size cut down to hundredths
// of a point so that the content writes it short.
pdf::Fontsizer Shrunk(const pdf::Fontsizer& sizer, double scale);

}  // namespace numdesk
