/*
 * Sets a shared cancel flag and signals an eventfd, so a worker polling the descriptor wakes at
 * once.
 */
#include "progress/progress_cancel_callback.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

namespace numdesk {

ProgressCancelCallback::ProgressCancelCallback(std::shared_ptr<CancelFlag> flag)
    : flag_(std::move(flag)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void ProgressCancelCallback::Cancel() {
  std::int32_t expected = 0;
  flag_->compare_exchange_strong(expected, 1);
  if (wake_.valid()) {
    const std::uint64_t one = 1;
    // The write's result is ignored: a wake-up that fails still leaves the flag set.
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof(one));
  }
}

}  // namespace numdesk
