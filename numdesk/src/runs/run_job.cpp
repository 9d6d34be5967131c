#include "runs/run_job.hpp"

#include <thread>

#include "pool/count_pages_request.hpp"
#include "pool/engine_pipeline.hpp"
#include "pool/pipelined_work.hpp"
#include "progress/user_canceled_exception.hpp"
#include "runs/csv_field.hpp"
#include "runs/run_texts.hpp"

namespace numdesk {

using namespace run_texts;

namespace {

// Each document is opened once by an engine; new requests stop at `give_up`.
class ReopenWork final : public PipelinedWork {
 public:
  ReopenWork(JobPipeline& pipeline, const std::vector<std::u16string>& paths,
             std::chrono::steady_clock::time_point give_up)
      : pipeline_(pipeline), paths_(paths), give_up_(give_up) {}

  void SendMore() override {
    for (; More(); ++next_) {
      try {
        if (!pipeline_.Lend(next_)) return;
        pipeline_.Send(next_, CountPagesRequest(paths_[next_]), WriteRetry::kOnce);
      } catch (const std::exception&) {
        // No engine will come, or its pipe failed: nothing more can be done for it.
      }
    }
  }
  // An error reply still means the engine opened the document. A failure has ended its loan.
  void Take(JobPipeline::Completion& done) override {
    if (!done.failure) pipeline_.Release(done.key);
    if (!done.failure || done.reply.has_error()) ++opened_;
  }
  bool Finished() const override { return !More(); }
  std::size_t opened() const { return opened_; }

 private:
  bool More() const { return next_ < paths_.size() && std::chrono::steady_clock::now() < give_up_; }

  JobPipeline& pipeline_;
  const std::vector<std::u16string>& paths_;
  const std::chrono::steady_clock::time_point give_up_;
  std::size_t next_ = 0;
  std::size_t opened_ = 0;
};

}  // namespace

RunJob::RunJob(std::unique_ptr<StampSettings> settings, std::vector<RunDocument> documents,
               std::unique_ptr<ProgressReporter> reporter, EnginePool& pool)
    : settings_(std::move(settings)),
      reporter_(std::move(reporter)),
      documents_(std::move(documents)),
      pool_(&pool) {}

RunJob::RunJob(std::vector<RunDocument> documents, std::unique_ptr<ProgressReporter> reporter,
               EnginePool& pool)
    : reporter_(std::move(reporter)), documents_(std::move(documents)), pool_(&pool) {}

RunJob::~RunJob() {
  if (thread_.joinable())
    thread_.join();
  else if (journal_)
    journal_->End();  // never started: no run was cut short
}

void RunJob::KeepJournal(std::unique_ptr<RunJournal> journal) {
  journal_ = std::move(journal);
  reporter_->SetTextSink([journal = journal_.get()](const QString& text) { journal->Text(text); });
}

void RunJob::Start() {
  thread_ = std::thread([this] { ThreadMain(); });
}

std::int64_t RunJob::ProgressTotal() const {
  if (!settings_) return static_cast<std::int64_t>(documents_.size());
  std::int64_t total = 0;
  for (const RunDocument& document : documents_) total += std::int64_t{document.page_count} + 2;
  return total;
}

void RunJob::ThreadMain() {
  try {
    progress_ = ProgressTotal();
    reporter_->SetRange(0, static_cast<double>(progress_));
    reporter_->SetPos(0);
    ThrowIfCanceled();
    if (!settings_)
      RunUndo();
    else
      RunStamp();
  } catch (const UserCanceledException&) {
    reporter_->Say(kCanceled);
  } catch (const std::exception& error) {
    // The loops handle their documents' failures; this is what they could not, never a crash.
    reporter_->Say(kErrorMessage, {std::string(error.what())});
  }
  ReopenDocumentsOfLostEngines();
  if (journal_) journal_->End();
  if (!csv_.empty()) reporter_->AppendPayload(csv_);
  reporter_->Finish();
}

void RunJob::ReopenDocumentsOfLostEngines() {
  if (lost_engines_documents_.empty()) return;
  // Whatever the engines answer, the run has logged the documents already.
  Reopen(lost_engines_documents_);
  lost_engines_documents_.clear();
}

std::size_t RunJob::Reopen(const std::vector<std::u16string>& paths) {
  // An engine that stays silent is given up within the pool's silence bound.
  EnginePipeline pipeline(*pool_);
  pipeline.Drain();
  ReopenWork work(pipeline, paths, std::chrono::steady_clock::now() + pool_->silenceBound());
  RunPipelined(
      pipeline, work, [] { return false; }, kIdleWait);
  return work.opened();
}

CutShortSave RunJob::CheckCutShortSave(const FileState& before, const std::u16string& path,
                                       const std::u16string& new_path) {
  // Renamed, the file has its update whole; else an opening takes back a torn one.
  const std::optional<FileState> renamed = FileStateOf(new_path);
  const bool reopened = Reopen({renamed && renamed->SameFile(before) ? new_path : path}) == 1;
  return JudgeCutShortSave(before, FileStateOf(path), FileStateOf(new_path), reopened);
}

void RunJob::ThrowIfCanceled() const {
  if (reporter_->IsCanceled()) throw UserCanceledException();
}

void RunJob::WriteCsvLine(std::string_view begin, std::string_view end, std::u16string_view path,
                          std::u16string_view new_path, std::string_view error) {
  // Every document the log reports has its row.
  if (journal_) journal_->Reported(path);
  if (csv_.empty()) (csv_ += kCsvHeader) += '\n';
  csv_ += CsvField(begin);
  csv_ += ',';
  csv_ += CsvField(end);
  csv_ += ',';
  csv_ += CsvFieldUtf8(path);
  csv_ += ',';
  csv_ += CsvFieldUtf8(new_path);
  csv_ += ',';
  csv_ += CsvField(error);
  csv_ += '\n';
}

}  // namespace numdesk
