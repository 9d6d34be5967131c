/*
 * Keeps a bar's position within its range; a step past the upper bound starts over at the lower
 * one.
 */
#include "progress/progress_bar_model.hpp"

#include <algorithm>

namespace numdesk {

void ProgressBarModel::SetRange(std::int32_t lower, std::int32_t upper) {
  lower_ = lower;
  // An upper bound below the lower one collapses the range: SetRange(50, 10) gives 50 to 50.
  upper_ = std::max(lower, upper);
  SetPos(position_);
}

void ProgressBarModel::SetPos(std::int64_t position) {
  position_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(position, lower_, upper_));
}

void ProgressBarModel::Step() {
  const std::int64_t next = std::int64_t{position_} + step_;
  position_ =
      next > upper_ ? lower_ : static_cast<std::int32_t>(std::max<std::int64_t>(next, lower_));
}

}  // namespace numdesk
