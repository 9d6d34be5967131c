/*
 * Set raises a flag under the mutex and wakes one waiter; Wait sleeps until the flag is up, then
 * lowers it.
 */
#include "progress/auto_reset_event.hpp"

namespace numdesk {

void AutoResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  signalled_changed_.notify_one();
}

void AutoResetEvent::Wait() {
  std::unique_lock lock(mutex_);
  signalled_changed_.wait(lock, [this] { return signalled_; });
  signalled_ = false;
}

}  // namespace numdesk
