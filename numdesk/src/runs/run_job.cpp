#include "runs/run_job.hpp"

#include <thread>

#include "pool/count_pages_request.hpp"
#include "pool/engine_loan.hpp"
#include "progress/user_canceled_exception.hpp"
#include "runs/csv_field.hpp"
#include "runs/run_texts.hpp"

namespace numdesk {

using namespace run_texts;

RunJob::RunJob(std::unique_ptr<StampSettings> settings, std::vector<RunDocument> documents,
               std::unique_ptr<ProgressReporter> reporter, EnginePool& pool)
    : settings_(std::move(settings)),
      reporter_(std::move(reporter)),
      documents_(std::move(documents)),
      pool_(&pool) {}

RunJob::RunJob(std::vector<RunDocument> documents, std::unique_ptr<ProgressReporter> reporter,
               EnginePool& pool)
    : reporter_(std::move(reporter)), documents_(std::move(documents)), pool_(&pool) {}

RunJob::RunJob(std::unique_ptr<LabelSheetWriter> writer, platform::OwnedFile output,
               std::unique_ptr<ProgressReporter> reporter)
    : writer_(std::move(writer)), label_output_(std::move(output)), reporter_(std::move(reporter)) {}

RunJob::~RunJob() {
  if (thread_.joinable()) thread_.join();
}

void RunJob::Start() { thread_ = std::thread([this] { ThreadMain(); }); }

std::int64_t RunJob::ProgressTotal() const {
  if (writer_) return 2 * writer_->TotalLabels();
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
    if (writer_)
      RunLabels();
    else if (!settings_)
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
  if (!csv_.empty()) reporter_->AppendPayload(csv_);
  reporter_->Finish();
}

void RunJob::ReceiveWriteReply(numerel::ResponseWrapper& reply, std::uint64_t id,
                               const std::u16string& path) {
  try {
    pool_->receive(reply, id);
  } catch (const IoException&) {
    lost_engines_documents_.push_back(path);
    throw;
  }
}

void RunJob::ReopenDocumentsOfLostEngines() {
  for (const std::u16string& path : lost_engines_documents_) {
    // Whatever the engine answers, the run has logged the document already.
    try {
      std::uint64_t id = 0;
      // Every loan of the run has ended: an engine is idle or on its way, else acquire throws.
      while ((id = pool_->acquire()) == 0) std::this_thread::sleep_for(kIdleWait);
      EngineLoan loan(*pool_, id);
      pool_->send(CountPagesRequest(path), id, 1);
      numerel::ResponseWrapper reply;
      try {
        pool_->receive(reply, id);
      } catch (const IoException&) {
        continue;  // its pipe failed: the loan replaces the engine
      } catch (const std::exception&) {
        // An error reply: the engine answered all the same.
      }
      loan.SetAnswered();
    } catch (const std::exception&) {
    }
  }
  lost_engines_documents_.clear();
}

void RunJob::ThrowIfCanceled() const {
  if (reporter_->IsCanceled()) throw UserCanceledException();
}

void RunJob::WriteCsvLine(std::string_view begin, std::string_view end, std::u16string_view path,
                          std::u16string_view new_path, std::string_view error) {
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
