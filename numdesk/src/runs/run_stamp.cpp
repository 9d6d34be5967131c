// The stamp loop: one document per engine in flight, each reply taken as it comes, each save
// sent to the engine that holds the stamped document as soon as its stamp reply matches the
// listed count. Bates numbers are fixed in list order when the requests are built; renames,
// log lines, progress and CSV rows wait by list position until every earlier document is
// final. A count that differs from the list's numbers the document and every later one afresh:
// a later document already saved has this run's update taken back by an undo and is stamped
// again. A cancel sends nothing new but finishes every document already sent, so that the log
// never skips a document silently: each one before the last reported is saved, or has its own
// line and row that say why not and which numbers it leaves unused.
#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "errors/engine_exceptions.hpp"
#include "pool/engine_pipeline.hpp"
#include "progress/user_canceled_exception.hpp"
#include "protocol/os_string_units.hpp"
#include "runs/document_ticket.hpp"
#include "runs/run_job.hpp"
#include "runs/run_paths.hpp"
#include "runs/run_texts.hpp"
#include "settings/local_path.hpp"
#include "text/path_join.hpp"

namespace numdesk {
namespace {

using namespace run_texts;

enum class Stage {
  kUnsent,    // waits for its stamp request
  kStamping,  // its stamp reply is awaited
  kStamped,   // its count matched; its save waits for every earlier count to match
  kSaving,    // its save reply is awaited
  kSaved,     // final unless `renumber`
  kUndoing,   // this run's update is being taken back, to stamp it again
  kFailed,    // final
  kDropped,   // not stamped after a cancel: it stays as it was
};

// Whether saves wait for every earlier count to match, so that a wrong count never has to
// take back a later document's save. Measured: holding them lets one slow image stall every
// engine behind it, while a wrong count is rare.
constexpr bool kHoldSaves = false;

struct Entry {
  explicit Entry(RunDocument listed) : document(std::move(listed)) {}

  RunDocument document;  // the run's copy: its count becomes the engine's after a mismatch
  Stage stage = Stage::kUnsent;
  std::unique_ptr<StampSettings> settings_copy;
  std::u16string new_path;  // empty when the document keeps its name
  bool renumber = false;    // saved with numbers that an earlier document's count made wrong
  std::string error;        // why it failed, or why it was dropped
};

// How a document that is not stamped tells which of the run's numbers it leaves unused.
std::string NotUsedText(const Entry& entry) {
  if (!entry.settings_copy) return entry.error;
  std::string range = entry.settings_copy->FormatBatesRange();
  while (!range.empty() && range.back() == ' ') range.pop_back();
  return range + " not used: " + entry.error;
}

}  // namespace

void RunJob::RunStamp() {
  progress_ = 0;

  class Pass {
   public:
    explicit Pass(RunJob& job)
        : job_(job), pipeline_(*job.pool_, job.reporter_->CancelDescriptor()) {
      for (const RunDocument& document : job.documents_) entries_.emplace_back(document);
    }

    void Run() {
      for (;;) {
        if (job_.reporter_->IsCanceled() && !pipeline_.draining()) Cancel();
        Send();
        Emit();
        if (next_emit_ == entries_.size() && pipeline_.Owing() == 0) return;
        for (EnginePipeline::Completion& done : pipeline_.Wait(RunJob::kIdleWait)) Take(done);
        Emit();
      }
    }

   private:
    // After a cancel nothing new is sent: documents not yet sent stay as they are. Every
    // document already sent is finished, its save sent once its stamp reply matches; stamps,
    // saves and undos in flight are awaited within the silence bound, so that an engine that
    // stays silent has its document logged.
    void Cancel() {
      pipeline_.Drain();
      for (std::size_t i = next_emit_; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (entry.stage != Stage::kUnsent) continue;
        entry.stage = Stage::kDropped;
        entry.error = "The run was canceled before it was sent.";
      }
    }

    void Send() {
      // A wrong count sends the stamps back to its document; later ones may still need an undo.
      for (std::size_t i = next_emit_; i < sent_; ++i) {
        Entry& entry = entries_[i];
        if (entry.stage == Stage::kStamped && SaveAllowed(i)) SendSave(i);
        if (entry.stage == Stage::kSaved && entry.renumber && !pipeline_.IsLent(i)) {
          if (!LendOrFail(i)) return;
          if (pipeline_.IsLent(i)) SendUndo(i);
        }
      }
      if (pipeline_.draining()) return;
      while (next_send_ < entries_.size() && entries_[next_send_].stage == Stage::kUnsent) {
        if (!LendOrFail(next_send_)) return;
        if (pipeline_.IsLent(next_send_)) SendStamp(next_send_);
        sent_ = std::max(sent_, ++next_send_);
      }
    }

    // False when no engine is idle. When the pool has none at all, the document fails.
    bool LendOrFail(std::size_t i) {
      try {
        return pipeline_.Lend(i);
      } catch (const std::exception& error) {
        Fail(i, error.what());
        return true;
      }
    }

    // Whether every earlier document's stamp reply has matched its count. Saving sooner would
    // mean taking the save back when an earlier count turns out wrong.
    bool SaveAllowed(std::size_t i) const {
      if (!kHoldSaves) return true;
      for (std::size_t j = next_emit_; j < i; ++j) {
        const Stage stage = entries_[j].stage;
        if (stage == Stage::kUnsent || stage == Stage::kStamping || stage == Stage::kUndoing)
          return false;
      }
      return true;
    }

    void SendStamp(std::size_t i) {
      Entry& entry = entries_[i];
      RunDocument& document = entry.document;
      // A command-line task lists its documents without counts: one page, which the engine's
      // reply then corrects.
      if (document.page_count <= 0) document.page_count = 1;
      StampSettings& settings = *job_.settings_;
      try {
        numerel::RequestWrapper request;
        settings.BuildStampRequest(document.path, document.page_count, request);
        const std::u16string new_name = settings.BuildDocumentName(SuffixOf(document.path));
        entry.new_path = new_name.empty() ? std::u16string()
                                          : JoinPath(DirectoryOf(document.path), new_name);
        entry.settings_copy = std::make_unique<StampSettings>(settings.Clone());
        pipeline_.Send(i, request, 1);
      } catch (const std::exception& error) {
        pipeline_.Release(i);
        Fail(i, error.what());
        return;
      }
      settings.Context().NextDocument();
      entry.stage = Stage::kStamping;
    }

    void SendSave(std::size_t i) {
      Entry& entry = entries_[i];
      numerel::RequestWrapper save;
      save.set_uri("/nmv/save");
      if (!entry.new_path.empty())
        *save.mutable_save()->mutable_file_path() = ToOsString(entry.new_path);
      SendOrFail(i, save, 0, Stage::kSaving);
    }

    void SendUndo(std::size_t i) {
      Entry& entry = entries_[i];
      numerel::RequestWrapper undo;
      undo.set_uri("/nmv/undo");
      *undo.mutable_undo()->mutable_file_path() = ToOsString(SavedPath(entry));
      SendOrFail(i, undo, 1, Stage::kUndoing);
    }

    // The request goes to the document's engine, which is given up when the write fails.
    void SendOrFail(std::size_t i, const numerel::RequestWrapper& request, int retry, Stage next) {
      try {
        pipeline_.Send(i, request, retry);
      } catch (const std::exception& error) {
        pipeline_.Release(i);
        return Fail(i, error.what());
      }
      entries_[i].stage = next;
    }

    static const std::u16string& SavedPath(const Entry& entry) {
      return entry.new_path.empty() ? entry.document.path : entry.new_path;
    }

    void Take(EnginePipeline::Completion& done) {
      const std::size_t i = done.key;
      Entry& entry = entries_[i];
      const std::string error = done.FailureText();
      // An engine lost while it wrote may have left the file torn: it is opened once more. A
      // save writes the document where it was; an undo, where the save put it.
      if (done.EngineLost()) {
        if (entry.stage == Stage::kSaving)
          job_.lost_engines_documents_.push_back(entry.document.path);
        else if (entry.stage == Stage::kUndoing)
          job_.lost_engines_documents_.push_back(SavedPath(entry));
      }
      // A failure has ended the loan; a stamped document stays with its engine for the save.
      if (!done.failure && entry.stage != Stage::kStamping) pipeline_.Release(i);
      switch (entry.stage) {
        case Stage::kStamping:
          if (done.failure) return Fail(i, error);
          return TakeStamp(i, done.reply);
        case Stage::kSaving:
          if (done.failure) {
            if (entry.renumber && !pipeline_.draining()) return Restart(i);
            return Fail(i, error);
          }
          entry.stage = Stage::kSaved;
          return;
        case Stage::kUndoing:
          if (done.failure) {
            // It keeps the numbers it was saved with: none of them is unused.
            entry.settings_copy.reset();
            return Fail(i, error);
          }
          if (pipeline_.draining()) {
            entry.stage = Stage::kDropped;
            entry.error = "Its stamp was taken back, and the run was canceled before it was "
                          "stamped again.";
            return;
          }
          return Restart(i);
        default:
          return;
      }
    }

    void TakeStamp(std::size_t i, const numerel::ResponseWrapper& reply) {
      Entry& entry = entries_[i];
      const std::uint32_t page_count = reply.has_stamp() ? reply.stamp().page_count() : 0;
      if (page_count == static_cast<std::uint32_t>(entry.document.page_count)) {
        // The engine keeps the stamped document for its save: the loan goes on.
        entry.stage = Stage::kStamped;
        if (SaveAllowed(i)) SendSave(i);
        return;
      }
      pipeline_.Abandon(i);  // its stamped, unsaved document is discarded
      // Stamping it again with no pages to count would never end.
      if (page_count == 0) return Fail(i, InternalErrorException("The document has no pages.").what());
      // After a cancel nothing is stamped again; the later documents keep their numbers.
      if (pipeline_.draining()) {
        entry.stage = Stage::kDropped;
        entry.error = fmt::format("It has {} pages, not the {} listed, and the run was canceled "
                                  "before it was stamped again.",
                                  page_count, entry.document.page_count);
        return;
      }
      // Numbered afresh from its first Bates number, together with every document after it.
      job_.settings_ = std::move(entry.settings_copy);
      job_.settings_->RestartDocument();
      entry.document.page_count = static_cast<std::int32_t>(page_count);
      entry.stage = Stage::kUnsent;
      for (std::size_t j = i + 1; j < sent_; ++j) Renumber(j);
      next_send_ = i;
    }

    // A later document whose numbers are now wrong: discarded when unsaved, taken back first
    // when saved.
    void Renumber(std::size_t j) {
      Entry& entry = entries_[j];
      switch (entry.stage) {
        case Stage::kStamping:
        case Stage::kStamped:
          pipeline_.Abandon(j);
          return Restart(j);
        case Stage::kFailed:
          return Restart(j);
        case Stage::kSaving:
        case Stage::kSaved:
          entry.renumber = true;
          return;
        default:
          return;
      }
    }

    void Restart(std::size_t i) {
      Entry& entry = entries_[i];
      entry.stage = Stage::kUnsent;
      entry.renumber = false;
      entry.error.clear();
      entry.settings_copy.reset();
      entry.new_path.clear();
    }

    void Fail(std::size_t i, std::string error) {
      Entry& entry = entries_[i];
      entry.stage = Stage::kFailed;
      entry.renumber = false;
      entry.error = std::move(error);
    }

    // Reports every document that is final and has no earlier one still at work. A document
    // dropped after a cancel is reported when a later one is, or may yet be: otherwise the
    // run ends before it, and the log with "Canceled".
    void Emit() {
      while (next_emit_ < entries_.size()) {
        Entry& entry = entries_[next_emit_];
        if (entry.stage == Stage::kSaved && !entry.renumber)
          EmitSaved(entry);
        else if (entry.stage == Stage::kFailed || (entry.stage == Stage::kDropped && LaterReported()))
          EmitFailed(entry);
        else if (entry.stage != Stage::kDropped)
          return;
        ++next_emit_;
      }
    }

    bool LaterReported() const {
      return std::any_of(entries_.begin() + static_cast<std::ptrdiff_t>(next_emit_) + 1,
                         entries_.end(), [](const Entry& later) {
                           return later.stage != Stage::kDropped && later.stage != Stage::kUnsent;
                         });
    }

    void EmitSaved(Entry& entry) {
      const std::u16string old_path = entry.document.path;
      if (!entry.new_path.empty()) ReportRename(entry.document, entry.new_path);
      job_.reporter_->Say(kStampedLine, {entry.settings_copy->FormatBatesRange(),
                                         PathText(entry.document.path)});
      job_.progress_ += std::int64_t{entry.document.page_count} + 2;
      job_.reporter_->SetPos(static_cast<double>(job_.progress_));
      const BatesRange range = entry.settings_copy->GetBatesRange();
      job_.WriteCsvLine(range.begin, range.end, old_path, entry.new_path, {});
    }

    void EmitFailed(const Entry& entry) {
      const std::string why = NotUsedText(entry);
      job_.reporter_->Say(kStampError, {PathText(entry.document.path), why});
      job_.WriteCsvLine({}, {}, entry.document.path, {}, why);
    }

    RunJob& job_;
    EnginePipeline pipeline_;
    std::vector<Entry> entries_;
    std::size_t next_send_ = 0;  // the next document to stamp
    std::size_t next_emit_ = 0;  // documents before it are reported
    std::size_t sent_ = 0;       // documents before it have been sent at least once
  };

  Pass(*this).Run();
  ThrowIfCanceled();
}

}  // namespace numdesk
