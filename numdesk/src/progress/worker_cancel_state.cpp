#include "progress/worker_cancel_state.hpp"

#include <utility>

#include "progress/progress_registry.hpp"

namespace numdesk {

WorkerCancelState::~WorkerCancelState() { Mark(false); }

void WorkerCancelState::Start() {
  running_ = true;
  cancelling_ = false;
  cancel_seen_ = false;
  callbacks_.clear();
  Mark(false);
}

void WorkerCancelState::AddCallback(std::weak_ptr<ProgressCallback> callback) {
  if (cancelling_)
    CancelIfAlive(callback);
  else
    callbacks_.push_back(std::move(callback));
}

bool WorkerCancelState::AddQuestion(std::shared_ptr<AutoResetEvent> event) {
  if (cancelling_) {
    event->Set();
    return false;
  }
  question_ = std::move(event);
  return true;
}

bool WorkerCancelState::QueryCanceled() {
  if (cancelling_) cancel_seen_ = true;
  return cancelling_;
}

bool WorkerCancelState::Cancel() {
  if (!running_ || cancelling_) return false;
  cancelling_ = true;
  // Marked first: a reporter made from now on starts out cancelled, before its callback comes.
  Mark(true);
  // Every later callback is called as it comes, so these are needed no more.
  for (const auto& callback : std::exchange(callbacks_, {})) CancelIfAlive(callback);
  AnswerQuestion();
  return true;
}

bool WorkerCancelState::Continue() { return AnswerQuestion(); }

void WorkerCancelState::Mark(bool canceled) const {
  if (window_ != nullptr) ProgressRegistry::Instance().MarkCanceled(window_, canceled);
}

bool WorkerCancelState::AnswerQuestion() {
  if (!question_) return false;
  std::exchange(question_, nullptr)->Set();
  return true;
}

}  // namespace numdesk
