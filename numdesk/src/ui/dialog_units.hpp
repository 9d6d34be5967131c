#pragma once
// Dialog units: windows are laid out in units of the dialog font, a quarter of its average
// character width across and an eighth of its height down, so a page keeps its proportions
// whatever font and screen it meets.
#include <QFont>
#include <QRect>
#include <QSize>

namespace numdesk {

// a * b / c rounded to the nearest integer, halves away from zero, in 64 bits.
int MulDiv(int a, int b, int c);

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& dialog_font);
  DialogUnits(int base_x, int base_y) : base_x_(base_x), base_y_(base_y) {}

  int base_x() const { return base_x_; }
  int base_y() const { return base_y_; }
  int ToPixelsX(int units) const { return MulDiv(units, base_x_, 4); }
  int ToPixelsY(int units) const { return MulDiv(units, base_y_, 8); }
  QRect ToPixels(const QRect& units) const;
  QSize ToPixels(const QSize& units) const;

 private:
  int base_x_;
  int base_y_;
};

}  // namespace numdesk
