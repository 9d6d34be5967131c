#pragma once
// The numbers behind a progress bar as workers drive it: a 32-bit range, a position kept
// inside it, and a step that starts over at the lower bound once it passes the upper one.
#include <cstdint>

namespace numdesk {

class ProgressBarModel {
 public:
  void SetRange(std::int32_t lower, std::int32_t upper);
  void SetStep(std::int32_t step) { step_ = step; }
  void SetPos(std::int64_t position);
  void DeltaPos(std::int64_t amount) { SetPos(std::int64_t{position_} + amount); }
  void Step();
  void Fill() { position_ = upper_; }

  std::int32_t lower() const { return lower_; }
  std::int32_t upper() const { return upper_; }
  std::int32_t position() const { return position_; }

 private:
  std::int32_t lower_ = 0;
  std::int32_t upper_ = 100;
  std::int32_t step_ = 10;
  std::int32_t position_ = 0;
};

}  // namespace numdesk
