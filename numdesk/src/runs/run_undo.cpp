// The undo loop: one document per engine in flight, each reply taken as it comes, and every
// document reported in list order once those before it are, in the log and as a CSV row.
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "errors/engine_exceptions.hpp"
#include "pool/engine_pipeline.hpp"
#include "pool/pipelined_work.hpp"
#include "protocol/os_string_units.hpp"
#include "runs/document_ticket.hpp"
#include "runs/run_job.hpp"
#include "runs/run_texts.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

using namespace run_texts;

// A document's CSV row: its path, its path after the undo (empty when the same), and what went
// wrong (empty when nothing did).
using UndoRow = std::function<void(std::u16string_view path, std::u16string_view new_path,
                                   std::string_view error)>;

class UndoWork final : public PipelinedWork {
 public:
  UndoWork(JobPipeline& pipeline, std::vector<RunDocument>& documents, ProgressReporter& reporter,
           std::vector<std::u16string>& lost_engines_documents, UndoRow write_row)
      : pipeline_(pipeline),
        documents_(documents),
        reporter_(reporter),
        lost_engines_documents_(lost_engines_documents),
        write_row_(std::move(write_row)) {}

  // After a cancel nothing more is sent, but the undos already sent are awaited and reported:
  // their engines carry them out whether or not anyone listens.
  void SendMore() override {
    while (!pipeline_.draining() && next_send_ < documents_.size() && Send(next_send_))
      ++next_send_;
  }
  void Take(JobPipeline::Completion& done) override;
  void Report() override;
  bool Finished() const override { return pipeline_.draining() || next_send_ == documents_.size(); }

 private:
  struct Outcome {
    std::vector<std::string> errors;
    bool undone = false;
    bool not_stamped = false;       // the engine found no stamp of ours to take back
    std::string not_stamped_reply;  // what the engine said of it
    std::optional<std::u16string> new_path;
  };

  // False when no engine is idle.
  bool Send(std::size_t i);
  void ReportOutcome(RunDocument& document, const Outcome& outcome);

  JobPipeline& pipeline_;
  std::vector<RunDocument>& documents_;
  ProgressReporter& reporter_;
  std::vector<std::u16string>& lost_engines_documents_;
  UndoRow write_row_;
  std::map<std::size_t, Outcome> outcomes_;  // sent and not yet reported, by list position
  std::size_t next_send_ = 0;
  std::size_t next_emit_ = 0;
};

bool UndoWork::Send(std::size_t i) {
  try {
    if (!pipeline_.Lend(i)) return false;
  } catch (const std::exception& error) {
    // No engine will ever come: this document fails, the run goes on without it.
    outcomes_[i].errors.push_back(error.what());
    return true;
  }
  reporter_.Step();
  numerel::RequestWrapper request;
  request.set_uri("/nmv/undo");
  *request.mutable_undo()->mutable_file_path() = ToOsString(documents_[i].path);
  outcomes_[i];
  try {
    pipeline_.Send(i, request, WriteRetry::kOnce);
  } catch (const std::exception& error) {
    // Its one failure: the pipeline awaits no reply for it.
    outcomes_[i].errors.push_back(error.what());
  }
  return true;
}

void UndoWork::Take(JobPipeline::Completion& done) {
  Outcome& outcome = outcomes_[done.key];
  if (!done.failure) {
    pipeline_.Release(done.key);
    outcome.undone = true;
    if (done.reply.has_undo() && done.reply.undo().has_new_file_path())
      outcome.new_path = OsStringToWide(done.reply.undo().new_file_path());
    return;
  }
  // A document that was never stamped (one a cancelled run did not reach) is left as it was:
  // nothing failed.
  if (WithFailure(done.failure, [](const std::exception& error) {
        return dynamic_cast<const TiffHistoryException*>(&error) != nullptr;
      })) {
    outcome.not_stamped = true;
    outcome.not_stamped_reply = done.FailureText();
    return;
  }
  // An engine lost while it wrote may have left the file torn: it is opened once more.
  if (done.EngineLost()) lost_engines_documents_.push_back(documents_[done.key].path);
  outcome.errors.push_back(done.FailureText());
}

void UndoWork::Report() {
  while (next_emit_ < next_send_) {
    const auto found = outcomes_.find(next_emit_);
    if (found != outcomes_.end()) {
      if (pipeline_.IsOwing(next_emit_)) return;
      ReportOutcome(documents_[next_emit_], found->second);
      outcomes_.erase(found);
    }
    ++next_emit_;
  }
}

void UndoWork::ReportOutcome(RunDocument& document, const Outcome& outcome) {
  const QString path = PathText(document.path);
  for (const std::string& error : outcome.errors) {
    reporter_.Say(kUndoError, {path, error});
    write_row_(document.path, {}, error);
  }
  if (outcome.not_stamped) {
    reporter_.Say(kNotStampedLine, {path});
    write_row_(document.path, {}, outcome.not_stamped_reply);
  }
  if (!outcome.undone) return;
  reporter_.Say(kRemovedLine, {path});
  const std::u16string old_path = document.path;
  if (outcome.new_path) ReportRename(document, *outcome.new_path);
  write_row_(old_path, outcome.new_path.value_or(std::u16string()), {});
}

}  // namespace

void RunJob::RunUndo() {
  progress_ = 0;
  EnginePipeline pipeline(*pool_, reporter_->CancelDescriptor());
  // No Bates numbers: an undo's rows name each document and what became of it.
  UndoWork work(pipeline, documents_, *reporter_, lost_engines_documents_,
                [this](std::u16string_view path, std::u16string_view new_path,
                       std::string_view error) { WriteCsvLine({}, {}, path, new_path, error); });
  RunPipelined(
      pipeline, work, [this] { return reporter_->IsCanceled(); }, kIdleWait);
  ThrowIfCanceled();
}

}  // namespace numdesk
