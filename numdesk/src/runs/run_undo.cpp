// The undo loop: one document per engine in flight, each reply taken as it comes, and every
// document reported in list order once those before it are.
#include <map>
#include <optional>
#include <vector>

#include "pool/engine_pipeline.hpp"
#include "protocol/os_string_units.hpp"
#include "runs/document_ticket.hpp"
#include "runs/run_job.hpp"
#include "runs/run_texts.hpp"
#include "settings/local_path.hpp"

namespace numdesk {

using namespace run_texts;

void RunJob::RunUndo() {
  progress_ = 0;
  struct Outcome {
    std::vector<std::string> errors;
    bool undone = false;
    std::optional<std::u16string> new_path;
  };
  EnginePipeline pipeline(*pool_, reporter_->CancelDescriptor());
  std::map<std::size_t, Outcome> outcomes;  // sent and not yet reported, by list position
  std::size_t next_send = 0;
  std::size_t next_emit = 0;

  const auto send = [&](std::size_t i) {
    const RunDocument& document = documents_[i];
    try {
      if (!pipeline.Lend(i)) return false;
    } catch (const std::exception& error) {
      // No engine will ever come: this document fails, the run goes on without it.
      outcomes[i].errors.push_back(error.what());
      return true;
    }
    ++progress_;
    reporter_->Step();
    numerel::RequestWrapper request;
    request.set_uri("/nmv/undo");
    *request.mutable_undo()->mutable_file_path() = ToOsString(document.path);
    outcomes[i];
    try {
      pipeline.Send(i, request, 1);
    } catch (const std::exception& error) {
      // Its one failure: the pipeline awaits no reply for it.
      outcomes[i].errors.push_back(error.what());
    }
    return true;
  };

  const auto take = [&](EnginePipeline::Completion& done) {
    Outcome& outcome = outcomes[done.key];
    if (!done.failure) {
      pipeline.Release(done.key);
      outcome.undone = true;
      if (done.reply.has_undo() && done.reply.undo().has_new_file_path())
        outcome.new_path = OsStringToWide(done.reply.undo().new_file_path());
      return;
    }
    // An engine lost while it wrote may have left the file torn: it is opened once more.
    if (done.EngineLost()) lost_engines_documents_.push_back(documents_[done.key].path);
    outcome.errors.push_back(done.FailureText());
  };

  const auto report = [&] {
    while (next_emit < next_send) {
      const auto found = outcomes.find(next_emit);
      if (found != outcomes.end()) {
        if (pipeline.IsOwing(next_emit)) return;
        RunDocument& document = documents_[next_emit];
        const QString path = PathText(document.path);
        for (const std::string& error : found->second.errors)
          reporter_->Say(kUndoError, {path, error});
        if (found->second.undone) {
          reporter_->Say(kRemovedLine, {path});
          if (found->second.new_path) ReportRename(document, *found->second.new_path);
        }
        outcomes.erase(found);
      }
      ++next_emit;
    }
  };

  for (;;) {
    // After a cancel nothing more is sent, but the undos already sent are awaited and
    // reported: their engines carry them out whether or not anyone listens.
    if (reporter_->IsCanceled()) pipeline.Drain();
    while (!pipeline.draining() && next_send < documents_.size() && send(next_send)) ++next_send;
    report();
    if ((pipeline.draining() || next_send == documents_.size()) && pipeline.Owing() == 0) break;
    for (EnginePipeline::Completion& done : pipeline.Wait(kIdleWait)) take(done);
  }
  report();
  ThrowIfCanceled();
}

}  // namespace numdesk
