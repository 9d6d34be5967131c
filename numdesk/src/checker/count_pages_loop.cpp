#include "checker/count_pages_loop.hpp"

#include <chrono>
#include <deque>
#include <map>

#include "checker/failed_file_question.hpp"
#include "pool/count_pages_request.hpp"
#include "pool/engine_pipeline.hpp"
#include "pool/engine_pool.hpp"
#include "progress/progress_reporter.hpp"

namespace numdesk {
namespace {

constexpr int kCheckingText = 61214;  // "Checking %s"
// How often a loop that waits looks for an engine that has become idle.
constexpr auto kNoEngineIdleWait = std::chrono::milliseconds(10);

class CountPagesPass {
 public:
  CountPagesPass(ProgressReporter& reporter, EnginePool& pool, const QStringList& files,
                 std::vector<std::uint32_t>& counts)
      : reporter_(reporter),
        pipeline_(pool, reporter.CancelDescriptor()),
        files_(files),
        counts_(counts) {}

  void Run() {
    counts_.assign(static_cast<std::size_t>(files_.size()), 0);
    reporter_.SetRange(0, static_cast<double>(files_.size()));
    while ((!pipeline_.draining() && next_ < files_.size()) || pipeline_.Owing() > 0) {
      // A cancel stops new counts; those in flight are awaited, within the silence bound.
      if (reporter_.IsCanceled()) pipeline_.Drain();
      if (!pipeline_.draining()) SendWhileIdle();
      for (EnginePipeline::Completion& done : pipeline_.Wait(kNoEngineIdleWait)) Take(done);
      if (!AskInFileOrder()) return;
    }
  }

 private:
  void SendWhileIdle() {
    while (next_ < files_.size()) {
      const auto file = static_cast<std::size_t>(next_);
      try {
        if (!pipeline_.Lend(file)) return;
      } catch (const NoEngineException&) {
        throw;  // no file is at fault: the whole count fails
      } catch (const std::exception&) {
        // This file fails, and is asked about in its turn.
        failures_[file].push_back(std::current_exception());
        ++next_;
        continue;
      }
      ++next_;
      reporter_.Say(kCheckingText, {files_[next_ - 1]});
      reporter_.Step();
      try {
        pipeline_.Send(file, CountPagesRequest(files_[next_ - 1].toStdU16String()),
                       WriteRetry::kOnce);
      } catch (const NoEngineException&) {
        throw;
      } catch (const std::exception&) {
        // Asked about once: the pipeline awaits no reply for it.
        failures_[file].push_back(std::current_exception());
      }
    }
  }

  void Take(EnginePipeline::Completion& done) {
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

  // The failures of every file whose count is settled, oldest file first, each asked about;
  // false when the user cancelled at a question.
  bool AskInFileOrder() {
    while (asked_ < static_cast<std::size_t>(next_) && !pipeline_.IsOwing(asked_)) {
      const auto found = failures_.find(asked_);
      if (found != failures_.end()) {
        for (const std::exception_ptr& failure : found->second)
          if (!Ask(failure, files_[static_cast<qsizetype>(asked_)])) return false;
        failures_.erase(found);
      }
      ++asked_;
    }
    return true;
  }

  bool Ask(const std::exception_ptr& failure, const QString& file) {
    return WithFailure(failure, [&](const std::exception& error) {
      return AskAboutFailedFile(reporter_, error, file);
    });
  }

  ProgressReporter& reporter_;
  EnginePipeline pipeline_;
  const QStringList& files_;
  std::vector<std::uint32_t>& counts_;
  qsizetype next_ = 0;      // the next file to send
  std::size_t asked_ = 0;   // files before it are counted, or failed and asked about
  std::map<std::size_t, std::vector<std::exception_ptr>> failures_;
};

}  // namespace

void CountPagesLoop(ProgressReporter& reporter, EnginePool& pool, const QStringList& files,
                    std::vector<std::uint32_t>& counts) {
  CountPagesPass(reporter, pool, files, counts).Run();
}

}  // namespace numdesk
