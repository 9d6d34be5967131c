#include "runs/stamp_stages.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "errors/engine_exceptions.hpp"
#include "protocol/os_string_units.hpp"
#include "runs/run_paths.hpp"
#include "text/path_join.hpp"

namespace numdesk {
namespace {

// How a document that is not stamped tells which of the run's numbers it leaves unused.
std::string NotUsedText(const std::unique_ptr<StampSettings>& numbers, const std::string& why) {
  if (!numbers) return why;
  std::string range = numbers->FormatBatesRange();
  while (!range.empty() && range.back() == ' ') range.pop_back();
  return range + " not used: " + why;
}

}  // namespace

StampStages::StampStages(JobPipeline& pipeline, std::unique_ptr<StampSettings>& settings,
                         const std::vector<RunDocument>& documents, StampOutcomes& outcomes)
    : pipeline_(pipeline), settings_(settings), outcomes_(outcomes) {
  for (const RunDocument& document : documents) entries_.emplace_back(document);
}

// Documents not yet sent stay as they are. Every document already sent is finished; stamps,
// saves and undos in flight are awaited within the silence bound, so that an engine that
// stays silent has its document reported.
void StampStages::OnCancel() {
  for (std::size_t i = next_emit_; i < entries_.size(); ++i)
    if (entries_[i].stage == Stage::kUnsent) Drop(i, "The run was canceled before it was sent.");
}

void StampStages::SendMore() {
  if (!SendUndos() || pipeline_.draining()) return;
  SendStamps();
}

// A wrong count sends the stamps back to its document; later ones may still need an undo. No
// stamp goes out while an undo waits for an engine.
bool StampStages::SendUndos() {
  for (std::size_t i = next_emit_; i < sent_; ++i) {
    if (entries_[i].stage != Stage::kSaved || !entries_[i].renumber || pipeline_.IsLent(i))
      continue;
    if (!LendOrFail(i)) return false;
    if (pipeline_.IsLent(i)) SendUndo(i);
  }
  return true;
}

void StampStages::SendStamps() {
  while (next_send_ < entries_.size() && entries_[next_send_].stage == Stage::kUnsent) {
    if (!LendOrFail(next_send_) && !LendBehindSave(next_send_)) return;
    if (pipeline_.IsLent(next_send_)) SendStamp(next_send_);
    sent_ = std::max(sent_, ++next_send_);
  }
}

// With every engine busy, a short document's stamp waits on the pipe of an engine that is
// saving: that engine takes it up while the save's document reaches the disk.
bool StampStages::LendBehindSave(std::size_t i) {
  if (entries_[i].document.page_count > kMostPagesBehindSave) return false;
  for (std::size_t ahead = next_emit_; ahead < sent_; ++ahead)
    if (entries_[ahead].stage == Stage::kSaving && pipeline_.LendBehind(i, ahead)) return true;
  return false;
}

bool StampStages::LendOrFail(std::size_t i) {
  try {
    return pipeline_.Lend(i);
  } catch (const std::exception& error) {
    Fail(i, error.what());
    return true;
  }
}

void StampStages::SendStamp(std::size_t i) {
  Entry& entry = entries_[i];
  RunDocument& document = entry.document;
  // A command-line task lists its documents without counts: one page, which the engine's
  // reply then corrects.
  if (document.page_count <= 0) document.page_count = 1;
  StampSettings& settings = *settings_;
  try {
    // Held only until it has left: a retry sends these same bytes.
    const FramedRequest request = settings.BuildStampRequest(document.path, document.page_count);
    const std::u16string new_name = settings.BuildDocumentName(SuffixOf(document.path));
    entry.new_path =
        new_name.empty() ? std::u16string() : JoinPath(DirectoryOf(document.path), new_name);
    entry.settings_copy = std::make_unique<StampSettings>(settings.Clone());
    pipeline_.Send(i, request, WriteRetry::kOnce);
  } catch (const std::exception& error) {
    pipeline_.Release(i);
    return Fail(i, error.what());
  }
  outcomes_.StampSent(document);
  settings.Context().NextDocument();
  entry.stage = Stage::kStamping;
}

void StampStages::SendSave(std::size_t i) {
  Entry& entry = entries_[i];
  // Should its engine be lost, the file as it is now tells what the save left.
  entry.before_save = FileStateOf(entry.document.path);
  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  if (!entry.new_path.empty())
    *save.mutable_save()->mutable_file_path() = ToOsString(entry.new_path);
  SendOrFail(i, save, WriteRetry::kNone, Stage::kSaving);
}

void StampStages::SendUndo(std::size_t i) {
  numerel::RequestWrapper undo;
  undo.set_uri("/nmv/undo");
  *undo.mutable_undo()->mutable_file_path() = ToOsString(SavedPath(entries_[i]));
  SendOrFail(i, undo, WriteRetry::kOnce, Stage::kUndoing);
}

// The request goes to the document's engine, which is given up when the write fails.
void StampStages::SendOrFail(std::size_t i, const numerel::RequestWrapper& request,
                             WriteRetry retry, Stage next) {
  try {
    pipeline_.Send(i, request, retry);
  } catch (const std::exception& error) {
    pipeline_.Release(i);
    return Fail(i, error.what());
  }
  entries_[i].stage = next;
}

const std::u16string& StampStages::SavedPath(const Entry& entry) {
  return entry.new_path.empty() ? entry.document.path : entry.new_path;
}

void StampStages::Take(JobPipeline::Completion& done) {
  const std::size_t i = done.key;
  const Stage stage = entries_[i].stage;
  NoteLostWrite(entries_[i], done);
  // A failure has ended the loan; a stamped document stays with its engine for the save.
  if (!done.failure && stage != Stage::kStamping) pipeline_.Release(i);
  switch (stage) {
    case Stage::kStamping: return TakeStamp(i, done);
    case Stage::kSaving: return TakeSave(i, done);
    case Stage::kUndoing: return TakeUndo(i, done);
    default: return;
  }
}

// An engine lost while it wrote may have left the file torn. A save writes the document where
// it was; an undo, where the save put it.
void StampStages::NoteLostWrite(const Entry& entry, const JobPipeline::Completion& done) {
  if (!done.EngineLost()) return;
  // A save whose document was seen before is opened again and checked at once.
  if (entry.stage == Stage::kSaving && !entry.before_save)
    outcomes_.WriteCutShort(entry.document.path);
  else if (entry.stage == Stage::kUndoing)
    outcomes_.WriteCutShort(SavedPath(entry));
}

void StampStages::TakeStamp(std::size_t i, const JobPipeline::Completion& done) {
  if (done.failure) return Fail(i, done.FailureText());
  const std::uint32_t page_count = done.reply.has_stamp() ? done.reply.stamp().page_count() : 0;
  // The engine keeps the stamped document for its save: the loan goes on.
  if (page_count == static_cast<std::uint32_t>(entries_[i].document.page_count)) {
    entries_[i].cut = {done.reply.stamp().page_cut_count(), done.reply.stamp().first_page_cut()};
    return SendSave(i);
  }
  pipeline_.Abandon(i);  // its stamped, unsaved document is discarded
  // Stamping it again with no pages to count would never end.
  if (page_count == 0) return Fail(i, InternalErrorException("The document has no pages.").what());
  // After a cancel nothing is stamped again; the later documents keep their numbers.
  if (pipeline_.draining())
    return Drop(i, fmt::format("It has {} pages, not the {} listed, and the run was canceled "
                               "before it was stamped again.",
                               page_count, entries_[i].document.page_count));
  TakeWrongCount(i, page_count);
}

// Numbered afresh from its first Bates number, together with every document after it.
void StampStages::TakeWrongCount(std::size_t i, std::uint32_t page_count) {
  Entry& entry = entries_[i];
  settings_ = std::move(entry.settings_copy);
  settings_->RestartDocument();
  entry.document.page_count = static_cast<std::int32_t>(page_count);
  entry.stage = Stage::kUnsent;
  for (std::size_t j = i + 1; j < sent_; ++j) Renumber(j);
  next_send_ = i;
}

void StampStages::TakeSave(std::size_t i, const JobPipeline::Completion& done) {
  Entry& entry = entries_[i];
  if (!done.failure) {
    entry.stage = Stage::kSaved;
  } else if (done.EngineLost() && entry.before_save) {
    TakeLostSave(i, done.FailureText());
  } else if (entry.renumber && !pipeline_.draining()) {
    Restart(i);
  } else {
    Fail(i, done.FailureText());
  }
}

// The log says what the document holds, not what the engine was asked to do.
void StampStages::TakeLostSave(std::size_t i, const std::string& lost) {
  Entry& entry = entries_[i];
  const CutShortSave outcome =
      outcomes_.CheckCutShortSave(*entry.before_save, entry.document.path, entry.new_path);
  switch (outcome) {
    case CutShortSave::kStamped: entry.new_path.clear(); [[fallthrough]];
    case CutShortSave::kRenamed: entry.stage = Stage::kSaved; return;
    case CutShortSave::kTakenBack:
    case CutShortSave::kUntouched:
      if (entry.renumber && !pipeline_.draining()) return Restart(i);
      return Fail(i, lost + " " + CutShortSaveText(outcome));
    case CutShortSave::kUnknown: {
      // Its numbers may be in the file: they are named, but not as unused.
      std::string range = entry.settings_copy->FormatBatesRange();
      while (!range.empty() && range.back() == ' ') range.pop_back();
      entry.settings_copy.reset();
      return Fail(i, range + ": " + lost + " " + CutShortSaveText(outcome));
    }
  }
}

void StampStages::TakeUndo(std::size_t i, const JobPipeline::Completion& done) {
  if (done.failure) {
    // It keeps the numbers it was saved with: none of them is unused.
    entries_[i].settings_copy.reset();
    return Fail(i, done.FailureText());
  }
  if (pipeline_.draining())
    return Drop(i,
                "Its stamp was taken back, and the run was canceled before it was stamped "
                "again.");
  Restart(i);
}

// A later document whose numbers are now wrong: discarded when unsaved, taken back first when
// saved.
void StampStages::Renumber(std::size_t j) {
  switch (entries_[j].stage) {
    case Stage::kStamping: pipeline_.Abandon(j); return Restart(j);
    case Stage::kFailed: return Restart(j);
    case Stage::kSaving:
    case Stage::kSaved: entries_[j].renumber = true; return;
    default: return;
  }
}

void StampStages::Restart(std::size_t i) {
  Entry& entry = entries_[i];
  entry.stage = Stage::kUnsent;
  entry.renumber = false;
  entry.error.clear();
  entry.settings_copy.reset();
  entry.new_path.clear();
  entry.cut = {};
}

void StampStages::Fail(std::size_t i, std::string error) {
  Entry& entry = entries_[i];
  entry.stage = Stage::kFailed;
  entry.renumber = false;
  entry.error = std::move(error);
}

void StampStages::Drop(std::size_t i, std::string why) {
  entries_[i].stage = Stage::kDropped;
  entries_[i].error = std::move(why);
}

// A document dropped after a cancel is reported when a later one is, or may yet be: otherwise
// the run ends before it, and its log with "Canceled".
void StampStages::Report() {
  while (next_emit_ < entries_.size()) {
    Entry& entry = entries_[next_emit_];
    if (entry.stage == Stage::kSaved && !entry.renumber)
      outcomes_.Stamped(entry.document, entry.new_path, *entry.settings_copy, entry.cut);
    else if (entry.stage == Stage::kFailed || (entry.stage == Stage::kDropped && LaterReported()))
      outcomes_.NotStamped(entry.document, NotUsedText(entry.settings_copy, entry.error));
    else if (entry.stage != Stage::kDropped)
      return;
    ++next_emit_;
  }
}

bool StampStages::LaterReported() const {
  return std::any_of(entries_.begin() + static_cast<std::ptrdiff_t>(next_emit_) + 1, entries_.end(),
                     [](const Entry& later) {
                       return later.stage != Stage::kDropped && later.stage != Stage::kUnsent;
                     });
}

}  // namespace numdesk
