/*
 * Converts dialog-unit layouts to pixels from two bases taken from a font. base_x is the rounded
 * average letter width and base_y the line height; an x unit is a quarter of base_x, a y unit an
 * eighth of base_y.
 */
#include "ui/dialog_units.hpp"

#include <QFontMetrics>
#include <cstdint>
#include <cstdlib>

namespace numdesk {

// Example: MulDiv(7, 6, 4) is 42/4 = 10.5, rounded to 11, and MulDiv(-7, 6, 4) gives -11. A zero
// divisor returns -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = std::int64_t{a} * b;
  const std::int64_t half = std::abs(std::int64_t{c}) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = (std::abs(product) + half) / std::abs(std::int64_t{c});
  return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogUnits::DialogUnits(const QFont& dialog_font) {
  // The average width over the 52 letters, rounded, as dialog templates measure it.
  const QFontMetrics metrics(dialog_font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The width of 52 letters over 26 is twice the average width; adding 1 and halving rounds it.
  // For example, 364 px gives 14, and then 7.
  base_x_ = (letters / 26 + 1) / 2;
  base_y_ = metrics.height();
}

// Each of x, y, width and height is rounded on its own, so x plus width may differ by a pixel from
// ToPixelsX of the right edge in units.
QRect DialogUnits::ToPixels(const QRect& units) const {
  return {ToPixelsX(units.x()), ToPixelsY(units.y()), ToPixelsX(units.width()),
          ToPixelsY(units.height())};
}

QSize DialogUnits::ToPixels(const QSize& units) const {
  return {ToPixelsX(units.width()), ToPixelsY(units.height())};
}

}  // namespace numdesk
