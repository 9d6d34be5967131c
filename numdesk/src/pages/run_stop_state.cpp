/*
 * Tracks one run's stop. Callbacks registered while running are kept weakly, and all of them are
 * cancelled when Cancel or StopForClose sets stopping_; a callback registered after that is
 * cancelled at once. Finish reports whether the worker asked after the stop and whether a close
 * waits, then clears both.
 */
#include "pages/run_stop_state.hpp"

#include <utility>

namespace numdesk {
void RunStopState::AddCallback(std::weak_ptr<ProgressCallback> callback) {
  if (stopping_)
    CancelIfAlive(callback);
  else
    callbacks_.push_back(std::move(callback));
}

bool RunStopState::QueryCanceled() {
  if (stopping_) cancel_acknowledged_ = true;
  return stopping_;
}

bool RunStopState::Cancel() {
  if (!running_ || stopping_) return false;
  stopping_ = true;
  CancelCallbacks();
  return true;
}

void RunStopState::StopForClose() {
  close_after_stop_ = true;
  stopping_ = true;
  CancelCallbacks();
}

RunStopState::Ended RunStopState::Finish() {
  const Ended ended{std::exchange(cancel_acknowledged_, false), close_after_stop_};
  stopping_ = false;
  return ended;
}

void RunStopState::CancelCallbacks() {
  for (const auto& callback : std::exchange(callbacks_, {})) CancelIfAlive(callback);
}

}  // namespace numdesk
