#pragma once
// The pictures of the two label layouts: a small grid of labels with the path that the
// numbers take through it, along the rows (Z order) or down the columns (N order).
#include <QIcon>

namespace numdesk {

enum class LabelOrder { kAlongRows, kDownColumns };

inline constexpr int kLabelLayoutIconSize = 32;

QIcon LabelLayoutIcon(LabelOrder order);

}  // namespace numdesk
