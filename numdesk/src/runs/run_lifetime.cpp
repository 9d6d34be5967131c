/*
 * Puts RunLifetime on top of a WorkerCancelState. checking_ guards the checks, Stop and Close
 * cancel at most once, and Finished reports a seen stop and a requested close.
 */
#include "runs/run_lifetime.hpp"

#include <QScopedValueRollback>

#include <utility>

namespace numdesk {

RunLifetime::~RunLifetime() { cancel_.Cancel(); }

RunLifetime::Begin RunLifetime::TryBegin(const std::function<bool()>& checks) {
  if (busy()) return Begin::kBusy;
  bool passed = false;
  {
    // Resets checking_ to false when the block ends, even if `checks` throws.
    const QScopedValueRollback checking(checking_, true);
    passed = checks();
  }
  if (!passed) return Begin::kRefused;
  cancel_.Start();
  return Begin::kStarted;
}

void RunLifetime::StartJob(std::unique_ptr<RunWorker> job) {
  job_ = std::move(job);
  job_->Start();
}

bool RunLifetime::Stop(const std::function<void()>& announce) {
  if (!cancel_.running() || cancel_.cancelling()) return false;
  announce();
  return cancel_.Cancel();
}

bool RunLifetime::Close(const std::function<void()>& announce) {
  if (!cancel_.running()) return true;
  // Set even when a stop is already under way, so Finished still says to close.
  close_after_stop_ = true;
  Stop(announce);
  return false;
}

RunLifetime::End RunLifetime::Finished() {
  cancel_.Finish();
  return End{.stopped = cancel_.cancel_seen(), .close = close_after_stop_};
}

}  // namespace numdesk
