#include "progress/progress_cancel_callback.hpp"

namespace numdesk {

void ProgressCancelCallback::Cancel() {
  std::int32_t expected = 0;
  flag_->compare_exchange_strong(expected, 1);
}

}  // namespace numdesk
