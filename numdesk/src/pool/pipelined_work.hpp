#pragma once
// The loop that every run over the engines shares: lend engines and send what can go, report
// in list order what is final, wait for replies and take each as it comes, until nothing more
// will be sent and no reply is owed. A cancel drains the pipeline once, then the work is told.
// Work that gives up (the user stopped it at a question) ends the loop at once: every engine
// still lent goes back, one that owes a reply closed and replaced, and no reply is awaited.
#include <chrono>
#include <functional>

#include "pool/job_pipeline.hpp"

namespace numdesk {

// One run's side of the loop. Every call comes from the loop's thread.
class PipelinedWork {
 public:
  virtual ~PipelinedWork() = default;

  // The pipeline has just begun to drain after a cancel: nothing new is sent from now on.
  virtual void OnCancel() {}
  // Lends engines and sends requests while engines are idle and there is work for them.
  virtual void SendMore() = 0;
  // One reply, or one failure, of a key that owed it.
  virtual void Take(JobPipeline::Completion& done) = 0;
  // Reports, in list order, every document whose outcome is final and follows those reported.
  virtual void Report() {}
  // Whether the work needs nothing more sent or reported: the loop ends once, besides, no
  // reply is owed.
  virtual bool Finished() const = 0;
  // Whether the work has given up: the loop ends after the call that gave up, without waiting
  // for what is owed.
  virtual bool Abandoned() const { return false; }
};

// Runs `work` to its end. `canceled` is asked at every turn; `idle_wait` bounds a wait that no
// reply, idle engine or cancel ends. Whatever the work still holds when it gives up is released
// with JobPipeline::ReleaseAll.
void RunPipelined(JobPipeline& pipeline, PipelinedWork& work, const std::function<bool()>& canceled,
                  std::chrono::milliseconds idle_wait);

}  // namespace numdesk
