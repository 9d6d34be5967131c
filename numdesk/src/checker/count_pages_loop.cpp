#include "checker/count_pages_loop.hpp"

#include <chrono>
#include <optional>
#include <thread>

#include "checker/count_pages_ticket.hpp"
#include "checker/failed_file_question.hpp"
#include "pool/count_pages_request.hpp"
#include "pool/engine_pool.hpp"
#include "progress/progress_reporter.hpp"

namespace numdesk {
namespace {

constexpr int kCheckingText = 61214;  // "Checking %s"
constexpr auto kNoEngineIdleWait = std::chrono::milliseconds(10);

class CountPagesPass {
 public:
  CountPagesPass(ProgressReporter& reporter, EnginePool& pool, const QStringList& files,
                 std::vector<std::uint32_t>& counts)
      : reporter_(reporter), pool_(pool), files_(files), counts_(counts) {}

  void Run() {
    counts_.assign(static_cast<std::size_t>(files_.size()), 0);
    reporter_.SetRange(0, static_cast<double>(files_.size()));
    bool wait = false;
    while (FilesLeft() || !tickets_.empty()) {
      if (wait) {
        std::this_thread::sleep_for(kNoEngineIdleWait);
        wait = false;
      }
      try {
        wait = !SendOrRead();
      } catch (const std::exception& error) {
        if (!AskAboutFailedFile(reporter_, error, files_[PassOverFailedFile()])) return;
      }
    }
  }

 private:
  bool FilesLeft() const { return next_ < files_.size(); }

  // One pass: sends the next file when an engine is idle, else reads the oldest reply.
  // False when there was nothing to do but wait for an engine.
  bool SendOrRead() {
    pass_file_.reset();
    if (FilesLeft()) {
      pass_file_ = next_;
      const std::uint64_t id = pool_.acquire();
      if (id != 0) {
        Send(id);
        return true;
      }
    }
    if (tickets_.empty()) return false;
    Read();
    return true;
  }

  void Send(std::uint64_t id) {
    const qsizetype file = next_++;
    reporter_.Say(kCheckingText, {files_[file]});
    reporter_.Step();
    auto ticket = std::make_unique<CountPagesTicket>(pool_, static_cast<std::size_t>(file), id);
    tickets_.push_back(std::move(ticket));
    pool_.send(CountPagesRequest(files_[file].toStdU16String()), id, 1);
  }

  void Read() {
    const std::unique_ptr<CountPagesTicket> ticket = tickets_.pop_front();
    pass_file_ = static_cast<qsizetype>(ticket->position());
    numerel::ResponseWrapper reply;
    pool_.receive(reply, ticket->id());
    ticket->SetAnswered();
    if (reply.has_count_pages()) counts_[ticket->position()] = reply.count_pages().page_count();
  }

  // The file of the pass that failed. When no engine could be had for it, it is passed over
  // with its count of 0, so that every later count stays with its own file.
  qsizetype PassOverFailedFile() {
    const qsizetype file = *pass_file_;
    if (file == next_) ++next_;
    return file;
  }

  ProgressReporter& reporter_;
  EnginePool& pool_;
  const QStringList& files_;
  std::vector<std::uint32_t>& counts_;
  CountPagesTicketQueue tickets_;
  qsizetype next_ = 0;
  std::optional<qsizetype> pass_file_;
};

}  // namespace

void CountPagesLoop(ProgressReporter& reporter, EnginePool& pool, const QStringList& files,
                    std::vector<std::uint32_t>& counts) {
  CountPagesPass(reporter, pool, files, counts).Run();
}

}  // namespace numdesk
