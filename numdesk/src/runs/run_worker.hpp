#pragma once
// A run's worker as the Run page keeps it, whatever it does (a stamp or undo job, a label
// sheet): started once on the window's thread, it reports to the page and says its end with
// WM_WORKER_FINISHED. The page deletes it on the window's thread, after its end or once it has
// told it to stop: the deletion waits for the worker's thread, which never waits for the
// window's, so that nothing the worker posts can reach a page that is gone.
namespace numdesk {

class RunWorker {
 public:
  virtual ~RunWorker() = default;
  // Throws when no thread could be made: the run has not started, and nothing is posted.
  virtual void Start() = 0;
};

}  // namespace numdesk
