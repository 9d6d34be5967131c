#pragma once
// A window's side of cancelling its worker: whether one runs, the callbacks its reporters
// registered, the question waiting for the user, and whether the user cancelled and the worker
// saw it. The progress dialog holds one for its single worker, the Run page one for each run
// in turn. A state made for its window also marks the cancel in ProgressRegistry, where a
// worker's reporter made after it reads it without waiting for the window's thread. Window
// thread only.
#include <QObject>

#include <memory>
#include <vector>

#include "progress/auto_reset_event.hpp"
#include "progress/progress_callback.hpp"

namespace numdesk {

class WorkerCancelState {
 public:
  // `window`, when given, is the window whose cancel this marks.
  explicit WorkerCancelState(const QObject* window = nullptr) : window_(window) {}
  // The window's mark is cleared: a window made later at the same address starts afresh.
  ~WorkerCancelState();
  WorkerCancelState(const WorkerCancelState&) = delete;
  WorkerCancelState& operator=(const WorkerCancelState&) = delete;

  // A worker starts: nothing is cancelled, and the last worker's callbacks are forgotten.
  void Start();
  // The worker has ended. What it was told stays readable until the next Start.
  void Finish() { running_ = false; }

  // Called at once when already cancelling, so a worker that starts late still sees it.
  void AddCallback(std::weak_ptr<ProgressCallback> callback);
  // Answered at once while cancelling (returns false); else kept for the user (true).
  bool AddQuestion(std::shared_ptr<AutoResetEvent> event);
  // The cancel state that a worker queries.
  bool QueryCanceled();
  // Cancels a running worker that is not cancelling yet: calls every callback in registration
  // order, then answers the waiting question, if any, which the worker then reads as "stop".
  // Whether it did; a worker that is idle or already told has nothing more to hear.
  bool Cancel();
  // Answers the waiting question with "go on"; whether there was one.
  bool Continue();

  bool running() const { return running_; }
  bool cancelling() const { return cancelling_; }
  // The worker asked whether to stop and was told so.
  bool cancel_seen() const { return cancel_seen_; }
  bool question_waiting() const { return question_ != nullptr; }

 private:
  bool AnswerQuestion();
  void Mark(bool canceled) const;

  const QObject* const window_;
  std::shared_ptr<AutoResetEvent> question_;
  bool running_ = false;
  bool cancelling_ = false;
  bool cancel_seen_ = false;
  // Held weakly: a reporter that is gone has nothing left to cancel.
  std::vector<std::weak_ptr<ProgressCallback>> callbacks_;
};

}  // namespace numdesk
