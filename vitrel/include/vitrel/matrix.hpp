#pragma once
// A PDF transformation matrix [a b c d e f].

namespace Cos {

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

inline Matrix TranslationMatrix(double tx, double ty) { return Matrix{1, 0, 0, 1, tx, ty}; }

}  // namespace Cos
