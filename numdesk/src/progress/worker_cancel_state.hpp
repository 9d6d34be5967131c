#pragma once
// A window's side of cancelling a worker: the callbacks its reporters registered, the question
// waiting for the user, and whether the user cancelled. Window thread only.
#include <memory>
#include <vector>

#include "progress/auto_reset_event.hpp"
#include "progress/progress_callback.hpp"

namespace numdesk {

class WorkerCancelState {
 public:
  // Called at once when already cancelling, so a worker that starts late still sees it.
  void AddCallback(std::weak_ptr<ProgressCallback> callback);
  // Answered at once while cancelling (returns false); else kept for the user (true).
  bool AddQuestion(std::shared_ptr<AutoResetEvent> event);
  // The cancel state that a worker queries.
  bool QueryCanceled();
  // Calls every callback in registration order, then answers the waiting question, if any,
  // which the worker then reads as "stop". Whether a question was answered.
  bool Cancel();
  // Answers the waiting question with "go on"; whether there was one.
  bool Continue();
  void SetFinished() { finished_ = true; }

  bool cancelling() const { return cancelling_; }
  bool cancel_seen() const { return cancel_seen_; }
  bool finished() const { return finished_; }
  bool question_waiting() const { return question_ != nullptr; }

 private:
  bool AnswerQuestion();

  std::shared_ptr<AutoResetEvent> question_;
  bool cancelling_ = false;
  bool cancel_seen_ = false;
  bool finished_ = false;
  // Held weakly: a reporter that is gone has nothing left to cancel.
  std::vector<std::weak_ptr<ProgressCallback>> callbacks_;
};

}  // namespace numdesk
