// The stamp loop: up to one document per engine in flight, replies read in the order sent,
// each save sent to the engine that holds the stamped document.
#include <deque>
#include <thread>

#include "errors/engine_exceptions.hpp"
#include "progress/user_canceled_exception.hpp"
#include "protocol/os_string_units.hpp"
#include "runs/document_ticket.hpp"
#include "runs/run_job.hpp"
#include "runs/run_paths.hpp"
#include "runs/run_texts.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

using namespace run_texts;

using TicketQueue = std::deque<std::unique_ptr<StampTicket>>;

std::unique_ptr<StampTicket> TakeFront(TicketQueue& queue) {
  auto ticket = std::move(queue.front());
  queue.pop_front();
  return ticket;
}

}  // namespace

void RunJob::RunStamp() {
  progress_ = 0;
  std::deque<RunDocument> retry_queue;
  TicketQueue stamp_queue;
  TicketQueue save_queue;
  std::size_t next_document = 0;
  bool idle = false;

  const auto take_document = [&](RunDocument& document) {
    if (!retry_queue.empty()) {
      document = std::move(retry_queue.front());
      retry_queue.pop_front();
      return true;
    }
    if (next_document == documents_.size()) return false;
    document = documents_[next_document++];
    return true;
  };

  for (;;) {
    const bool canceled = reporter_->IsCanceled();
    std::u16string current_path;
    if (idle) std::this_thread::sleep_for(RunJob::kIdleWait);
    idle = false;
    try {
      std::uint64_t id = 0;
      bool pool_gone = false;
      RunDocument document;
      if (!canceled) {
        try {
          id = pool_->acquire();
        } catch (const std::exception&) {
          // No engine will ever come: the next document fails, the run goes on without it.
          if (!take_document(document)) {
            pool_gone = true;
          } else {
            current_path = document.path;
            throw;
          }
        }
      }
      if (id != 0 && take_document(document)) {
        current_path = document.path;
        // A command-line task lists its documents without counts: one page, which the
        // engine's reply then corrects.
        if (document.page_count <= 0) document.page_count = 1;
        auto ticket = std::make_unique<StampTicket>(document, *pool_, id);
        // Until its request is written the engine holds nothing of this document.
        ticket->loan.SetAnswered();
        numerel::RequestWrapper request;
        settings_->BuildStampRequest(document.path, document.page_count, request);
        const std::u16string new_name = settings_->BuildDocumentName(SuffixOf(document.path));
        if (!new_name.empty()) ticket->new_path = JoinPath(DirectoryOf(document.path), new_name);
        ticket->settings_copy = std::make_unique<StampSettings>(settings_->Clone());
        ticket->loan.SetAnswered(false);
        pool_->send(request, id, 1);
        settings_->Context().NextDocument();
        stamp_queue.push_back(std::move(ticket));
        continue;
      }
      if (id != 0) pool_->release(id);

      if (!save_queue.empty()) {
        const auto ticket = TakeFront(save_queue);
        const std::u16string old_path = ticket->document.path;
        current_path = old_path;
        numerel::ResponseWrapper response;
        ReceiveWriteReply(response, ticket->loan.id(), old_path);
        if (!ticket->new_path.empty()) ReportRename(*ticket, ticket->new_path);
        reporter_->Say(kStampedLine, {ticket->settings_copy->FormatBatesRange(),
                                      PathText(ticket->document.path)});
        progress_ += std::int64_t{ticket->document.page_count} + 2;
        reporter_->SetPos(static_cast<double>(progress_));
        const BatesRange range = ticket->settings_copy->GetBatesRange();
        WriteCsvLine(range.begin, range.end, old_path, ticket->new_path, {});
        ticket->loan.SetAnswered();
        continue;
      }

      if (canceled || stamp_queue.empty()) {
        ThrowIfCanceled();
        if (id != 0 || pool_gone) return;
        idle = true;
        continue;
      }

      auto ticket = TakeFront(stamp_queue);
      current_path = ticket->document.path;
      numerel::ResponseWrapper response;
      pool_->receive(response, ticket->loan.id());
      const std::uint32_t page_count = response.has_stamp() ? response.stamp().page_count() : 0;
      if (page_count == static_cast<std::uint32_t>(ticket->document.page_count)) {
        numerel::RequestWrapper save;
        save.set_uri("/nmv/save");
        if (!ticket->new_path.empty())
          *save.mutable_save()->mutable_file_path() = ToOsString(ticket->new_path);
        pool_->send(save, ticket->loan.id(), 0);
        save_queue.push_back(std::move(ticket));
        continue;
      }
      // Stamping it again with no pages to count would never end.
      if (page_count == 0) throw InternalErrorException("The document has no pages.");
      // Numbered afresh from its first Bates number, together with those sent after it.
      settings_ = std::move(ticket->settings_copy);
      settings_->RestartDocument();
      // They go before the documents still waiting to be sent again, which all follow them in
      // the list: numbering stays in list order after a second mismatch too.
      std::deque<RunDocument> again;
      again.push_back(ticket->document);
      again.back().page_count = static_cast<std::int32_t>(page_count);
      while (!stamp_queue.empty() && !reporter_->IsCanceled()) {
        const auto later = TakeFront(stamp_queue);
        again.push_back(later->document);
        try {
          numerel::ResponseWrapper ignored;
          pool_->receive(ignored, later->loan.id());
        } catch (const std::exception&) {
        }
      }
      retry_queue.insert(retry_queue.begin(), again.begin(), again.end());
    } catch (const std::exception& error) {
      // Logged also after a cancel: a save that failed then must not pass unnoticed.
      reporter_->Say(kStampError, {PathText(current_path), std::string(error.what())});
      WriteCsvLine({}, {}, current_path, {}, error.what());
    }
  }
}

}  // namespace numdesk
