// The undo loop: up to one document per engine in flight, replies read in the order sent.
#include <deque>
#include <thread>

#include "progress/user_canceled_exception.hpp"
#include "protocol/os_string_units.hpp"
#include "runs/document_ticket.hpp"
#include "runs/run_job.hpp"
#include "runs/run_texts.hpp"
#include "settings/local_path.hpp"

namespace numdesk {

using namespace run_texts;

void RunJob::RunUndo() {
  progress_ = 0;
  std::deque<std::unique_ptr<DocumentTicket>> queue;
  std::size_t next_document = 0;
  bool idle = false;
  while (!queue.empty() || next_document < documents_.size()) {
    if (idle) std::this_thread::sleep_for(RunJob::kIdleWait);
    idle = false;
    // After a cancel nothing more is sent, but the undos already sent are read and reported:
    // their engines carry them out whether or not anyone listens.
    const bool canceled = reporter_->IsCanceled();
    if (canceled && queue.empty()) break;
    std::u16string current_path;
    try {
      std::uint64_t id = 0;
      if (!canceled && next_document < documents_.size()) {
        try {
          id = pool_->acquire();
        } catch (const std::exception&) {
          // No engine will ever come: this document fails, the run goes on without it.
          current_path = documents_[next_document++].path;
          throw;
        }
      }
      if (id != 0) {
        const RunDocument& document = documents_[next_document++];
        current_path = document.path;
        ++progress_;
        reporter_->Step();
        queue.push_back(std::make_unique<DocumentTicket>(document, *pool_, id));
        numerel::RequestWrapper request;
        request.set_uri("/nmv/undo");
        *request.mutable_undo()->mutable_file_path() = ToOsString(document.path);
        pool_->send(request, id, 1);
      } else if (queue.empty()) {
        idle = true;
      } else {
        const auto ticket = std::move(queue.front());
        queue.pop_front();
        current_path = ticket->document.path;
        // Whatever the read brings, the engine is free again afterwards.
        ticket->loan.SetAnswered();
        numerel::ResponseWrapper response;
        ReceiveWriteReply(response, ticket->loan.id(), current_path);
        reporter_->Say(kRemovedLine, {PathText(current_path)});
        if (response.has_undo() && response.undo().has_new_file_path())
          ReportRename(*ticket, OsStringToWide(response.undo().new_file_path()));
      }
    } catch (const std::exception& error) {
      reporter_->Say(kUndoError, {PathText(current_path), std::string(error.what())});
    }
  }
  ThrowIfCanceled();
}

}  // namespace numdesk
