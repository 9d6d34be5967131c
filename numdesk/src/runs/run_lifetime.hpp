#pragma once
// The life of the Run page's runs, one at a time: checked while the page is idle, started,
// told to stop at most once, ended when the worker says so. The page shows each step; the
// application closes only once a running worker has ended. The last run job is kept until the
// next one replaces it. Window thread only.
#include <functional>
#include <memory>

#include "progress/worker_cancel_state.hpp"
#include "runs/run_worker.hpp"

namespace numdesk {

class RunLifetime {
 public:
  enum class Begin { kBusy, kRefused, kStarted };
  // What follows the end of a run's worker.
  struct End {
    bool stopped;  // the worker saw the stop: the log says "Stopped."
    bool close;    // the application asked to close while it ran, and closes now
  };

  RunLifetime() = default;
  // A job still running is told to stop, so that its destructor's wait is short.
  ~RunLifetime();
  RunLifetime(const RunLifetime&) = delete;
  RunLifetime& operator=(const RunLifetime&) = delete;

  // True while a run is being checked, and from its start until its worker has ended.
  bool busy() const { return checking_ || cancel_.running(); }
  // The run was told to stop; so it stays after its end, until the next run starts.
  bool stopping() const { return cancel_.cancelling(); }
  // Where the worker's callbacks, questions and cancel queries go.
  WorkerCancelState& cancel_state() { return cancel_; }

  // Runs `checks` unless busy, and is busy meanwhile: their message boxes and dialogs run
  // nested event loops, in which another run could start and replace this one's job. The run
  // has started when they pass.
  Begin TryBegin(const std::function<bool()>& checks);
  // The run that began could not start its worker: it has ended.
  void StartFailed() { cancel_.Finish(); }
  // Replaces the last job, which has ended, and starts `job`; throws as its Start throws.
  void StartJob(std::unique_ptr<RunWorker> job);
  // Tells a running worker to stop, once: `announce` comes first, so that what the page says
  // of the stop precedes anything the worker says of it. Whether the worker was told.
  bool Stop(const std::function<void()>& announce);
  // The application asks to close. True when it may close now; else the worker is told to
  // stop, as by Stop, and its End says to close.
  bool Close(const std::function<void()>& announce);
  // The worker has ended.
  End Finished();

 private:
  WorkerCancelState cancel_;
  bool checking_ = false;
  bool close_after_stop_ = false;
  // Declared last, so that it is destroyed first: its destructor waits for its thread.
  std::unique_ptr<RunWorker> job_;
};

}  // namespace numdesk
