/*
 * Drives a PipelinedWork through a JobPipeline: each turn sends more, reports, then hands the work
 * every completion that arrives within idle_wait.
 */
#include "runs/pipelined_work.hpp"

namespace numdesk {

void RunPipelined(JobPipeline& pipeline, PipelinedWork& work, const std::function<bool()>& canceled,
                  std::chrono::milliseconds idle_wait) {
  for (;;) {
    if (canceled() && !pipeline.draining()) {
      pipeline.Drain();
      work.OnCancel();
    }
    work.SendMore();
    work.Report();
    // A finished work is not enough: replies still owed are waited for first.
    if (work.Finished() && pipeline.Owing() == 0) return;
    for (JobPipeline::Completion& done : pipeline.Wait(idle_wait)) work.Take(done);
    work.Report();
  }
}

}  // namespace numdesk
