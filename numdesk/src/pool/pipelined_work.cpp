#include "pool/pipelined_work.hpp"

namespace numdesk {
namespace {

// Reports what is final; false, with every loan ended, when the work has given up.
bool ReportOrGiveUp(JobPipeline& pipeline, PipelinedWork& work) {
  work.Report();
  if (!work.Abandoned()) return true;
  pipeline.ReleaseAll();
  return false;
}

}  // namespace

void RunPipelined(JobPipeline& pipeline, PipelinedWork& work, const std::function<bool()>& canceled,
                  std::chrono::milliseconds idle_wait) {
  for (;;) {
    if (canceled() && !pipeline.draining()) {
      pipeline.Drain();
      work.OnCancel();
    }
    work.SendMore();
    if (!ReportOrGiveUp(pipeline, work)) return;
    if (work.Finished() && pipeline.Owing() == 0) return;
    for (JobPipeline::Completion& done : pipeline.Wait(idle_wait)) work.Take(done);
    if (!ReportOrGiveUp(pipeline, work)) return;
  }
}

}  // namespace numdesk
