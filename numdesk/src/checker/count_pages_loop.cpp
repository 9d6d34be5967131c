#include "checker/count_pages_loop.hpp"

#include <chrono>
#include <map>

#include "checker/failed_file_question.hpp"
#include "pool/count_pages_request.hpp"
#include "pool/engine_pipeline.hpp"
#include "pool/engine_pool.hpp"
#include "pool/pipelined_work.hpp"
#include "progress/progress_reporter.hpp"

namespace numdesk {
namespace {

constexpr int kCheckingText = 61214;  // "Checking %s"
// A wait ends on a reply, on an engine given back to the pool and on the cancel; this only
// bounds one that none of them ends.
constexpr auto kIdleWait = std::chrono::milliseconds(1000);

// The counts as the shared loop drives them: one file per idle engine, each reply taken as it
// comes, and the failures asked about in file order.
class CountPagesWork final : public PipelinedWork {
 public:
  CountPagesWork(JobPipeline& pipeline, ProgressReporter& reporter, const QStringList& files,
                 std::vector<std::uint32_t>& counts)
      : pipeline_(pipeline), reporter_(reporter), files_(files), counts_(counts) {}

  // A cancel stops new counts; those in flight are awaited, within the silence bound.
  void SendMore() override {
    while (!pipeline_.draining() && next_ < Size() && Send(next_)) ++next_;
  }
  void Take(JobPipeline::Completion& done) override;
  void Report() override { abandoned_ = !AskInFileOrder(); }
  bool Finished() const override { return pipeline_.draining() || next_ == Size(); }
  bool Abandoned() const override { return abandoned_; }

 private:
  std::size_t Size() const { return static_cast<std::size_t>(files_.size()); }
  const QString& File(std::size_t file) const { return files_[static_cast<qsizetype>(file)]; }
  // False when no engine is idle.
  bool Send(std::size_t file);
  // The failures of every file whose count is settled, oldest file first, each asked about;
  // false when the user cancelled at a question.
  bool AskInFileOrder();
  bool Ask(const std::exception_ptr& failure, const QString& file);

  JobPipeline& pipeline_;
  ProgressReporter& reporter_;
  const QStringList& files_;
  std::vector<std::uint32_t>& counts_;
  std::size_t next_ = 0;   // the next file to send
  std::size_t asked_ = 0;  // files before it are counted, or failed and asked about
  std::map<std::size_t, std::vector<std::exception_ptr>> failures_;
  bool abandoned_ = false;
};

bool CountPagesWork::Send(std::size_t file) {
  try {
    if (!pipeline_.Lend(file)) return false;
  } catch (const NoEngineException&) {
    throw;  // no file is at fault: the whole count fails
  } catch (const std::exception&) {
    // This file fails, and is asked about in its turn.
    failures_[file].push_back(std::current_exception());
    return true;
  }
  reporter_.Say(kCheckingText, {File(file)});
  reporter_.Step();
  try {
    pipeline_.Send(file, CountPagesRequest(File(file).toStdU16String()), WriteRetry::kOnce);
  } catch (const NoEngineException&) {
    throw;
  } catch (const std::exception&) {
    // Asked about once: the pipeline awaits no reply for it.
    failures_[file].push_back(std::current_exception());
  }
  return true;
}

void CountPagesWork::Take(JobPipeline::Completion& done) {
  if (done.failure) {
    // A request that waited for an engine in vain: no file is at fault.
    if (WithFailure(done.failure, [](const std::exception& error) {
          return dynamic_cast<const NoEngineException*>(&error) != nullptr;
        }))
      std::rethrow_exception(done.failure);
    failures_[done.key].push_back(done.failure);
    return;
  }
  if (done.reply.has_count_pages()) counts_[done.key] = done.reply.count_pages().page_count();
  pipeline_.Release(done.key);
}

bool CountPagesWork::AskInFileOrder() {
  while (asked_ < next_ && !pipeline_.IsOwing(asked_)) {
    const auto found = failures_.find(asked_);
    if (found != failures_.end()) {
      for (const std::exception_ptr& failure : found->second)
        if (!Ask(failure, File(asked_))) return false;
      failures_.erase(found);
    }
    ++asked_;
  }
  return true;
}

bool CountPagesWork::Ask(const std::exception_ptr& failure, const QString& file) {
  return WithFailure(failure, [&](const std::exception& error) {
    return AskAboutFailedFile(reporter_, error, file);
  });
}

}  // namespace

void CountPagesLoop(ProgressReporter& reporter, EnginePool& pool, const QStringList& files,
                    std::vector<std::uint32_t>& counts) {
  counts.assign(static_cast<std::size_t>(files.size()), 0);
  reporter.SetRange(0, static_cast<double>(files.size()));
  EnginePipeline pipeline(pool, reporter.CancelDescriptor());
  CountPagesWork work(pipeline, reporter, files, counts);
  RunPipelined(
      pipeline, work, [&] { return reporter.IsCanceled(); }, kIdleWait);
}

}  // namespace numdesk
