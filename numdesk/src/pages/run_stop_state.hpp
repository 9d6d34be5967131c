#pragma once
// Whether the Run page's worker runs, and the stopping of it: the cancel callbacks its
// reporter registered, whether the worker saw the stop, and whether the application closes
// once the worker has ended. Window thread only.
#include <memory>
#include <vector>

#include "progress/progress_callback.hpp"

namespace numdesk {

class RunStopState {
 public:
  // What the end of the worker asks of the page.
  struct Ended {
    bool stop_seen;   // the worker asked and was told to stop
    bool close_now;   // the application was closed while it ran
  };

  void SetRunning(bool running) { running_ = running; }
  // Before a new run job registers its reporter's callback.
  void ClearCallbacks() { callbacks_.clear(); }
  // Called at once while stopping, so a worker that registers late still stops.
  void AddCallback(std::weak_ptr<ProgressCallback> callback);
  // The answer to a worker that asks whether to stop.
  bool QueryCanceled();
  // Cancel: only a running worker that is not stopping yet is stopped; whether it was.
  bool Cancel();
  // Close while running: stop, and close once the worker has ended.
  void StopForClose();
  // The worker has ended: the stop is over.
  Ended Finish();

  bool running() const { return running_; }
  bool stopping() const { return stopping_; }

 private:
  void CancelCallbacks();

  bool running_ = false;
  bool stopping_ = false;
  bool cancel_acknowledged_ = false;
  bool close_after_stop_ = false;
  // Held weakly: they belong to the worker's reporter.
  std::vector<std::weak_ptr<ProgressCallback>> callbacks_;
};

}  // namespace numdesk
