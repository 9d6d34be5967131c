// A stamp run: the stamp stages over the job's engines, their outcomes in the log, the CSV log
// and the progress bar.
#include "pool/engine_pipeline.hpp"
#include "progress/user_canceled_exception.hpp"
#include "resources/resource_format.hpp"
#include "runs/document_ticket.hpp"
#include "runs/run_job.hpp"
#include "runs/run_texts.hpp"
#include "runs/stamp_stages.hpp"
#include "runs/system_print.hpp"
#include "settings/local_path.hpp"

namespace numdesk {

using namespace run_texts;

// progress_ starts at zero for each run. The pipeline polls the reporter's cancel, and the rethrow
// afterwards means nothing is printed after a stop.
void RunJob::RunStamp() {
  progress_ = 0;
  EnginePipeline pipeline(*pool_, reporter_->CancelDescriptor());
  StampStages stages(pipeline, settings_, documents_, *this);
  RunPipelined(
      pipeline, stages, [this] { return reporter_->IsCanceled(); }, kIdleWait);
  ThrowIfCanceled();
  PrintStamped();
}

void RunJob::PrintStamped() {
  // Paths are printed in the order they were stamped, with cancel checked before each.
  for (const std::u16string& path : to_print_) {
    ThrowIfCanceled();
    const QString shown = PathText(path);
    const PrintOutcome printed =
        PrintWithSystemService(LocalPath(shown), reporter_->CancelDescriptor());
    // kCanceled and kFailed fall out of the switch to kPrintFailed; kCanceled never reaches it,
    // because it throws first.
    constexpr auto text_of = [](PrintOutcome::Kind kind) {
      switch (kind) {
        case PrintOutcome::Kind::kSent: return kPrintSent;
        case PrintOutcome::Kind::kNoService: return kPrintNoService;
        case PrintOutcome::Kind::kServiceStopped: return kPrintServiceStopped;
        case PrintOutcome::Kind::kNoPrinter: return kPrintNoPrinter;
        case PrintOutcome::Kind::kNotConverted: return kPrintNotConverted;
        case PrintOutcome::Kind::kCanceled:
        case PrintOutcome::Kind::kFailed: break;
      }
      return kPrintFailed;
    };
    // The program that was waited for has been ended already.
    if (printed.kind == PrintOutcome::Kind::kCanceled) throw UserCanceledException();
    reporter_->Say(text_of(printed.kind), {shown, printed.detail});
  }
}

void RunJob::StampSent(const RunDocument& document) {
  // Only documents with at least kLongDocumentPages pages get the long line and the busy entry,
  // once per path. The busy text uses the name after the last '/'.
  if (document.page_count < kLongDocumentPages || long_in_work_.contains(document.path)) return;
  const QString path = PathText(document.path);
  const std::int64_t pages = document.page_count;
  reporter_->Say(kLongStampLine, {path, pages});
  const QString what = FormatResourceString(kLongStampBusy, {path.section(u'/', -1), pages});
  long_in_work_.emplace(document.path, what);
  reporter_->SetBusy(what, true);
}

void RunJob::EndLongStamp(const std::u16string& path) {
  const auto found = long_in_work_.find(path);
  // A document never announced as long has no entry, and nothing changes.
  if (found == long_in_work_.end()) return;
  reporter_->SetBusy(found->second, false);
  long_in_work_.erase(found);
}

void RunJob::Stamped(RunDocument& document, const std::u16string& new_path,
                     const StampSettings& numbers, const CutStamps& cut) {
  // Copied before ReportRename can change document.path, so the CSV keeps the old path while the
  // log shows the new one.
  const std::u16string old_path = document.path;
  EndLongStamp(old_path);
  if (!new_path.empty()) ReportRename(document, new_path);
  reporter_->Say(kStampedLine, {numbers.FormatBatesRange(), PathText(document.path)});
  if (print_) to_print_.push_back(document.path);
  // The cut-stamp line appears only when some pages had their number cut.
  if (cut.count > 0)
    reporter_->Say(kCutStampLine, {PathText(document.path), std::int64_t{cut.count},
                                   std::int64_t{cut.first_page}});
  // Each stamped document adds its pages plus 2, e.g. 10 pages add 12; NotStamped adds nothing.
  progress_ += std::int64_t{document.page_count} + 2;
  reporter_->SetPos(static_cast<double>(progress_));
  const BatesRange range = numbers.GetBatesRange();
  WriteCsvLine(range.begin, range.end, old_path, new_path, {});
}

void RunJob::NotStamped(const RunDocument& document, const std::string& why) {
  EndLongStamp(document.path);
  reporter_->Say(kStampError, {PathText(document.path), why});
  // The CSV line has an empty range and new path, with the reason.
  WriteCsvLine({}, {}, document.path, {}, why);
}

// Only the path is recorded here; nothing is said or written to the CSV.
void RunJob::WriteCutShort(const std::u16string& path) { lost_engines_documents_.push_back(path); }

}  // namespace numdesk
