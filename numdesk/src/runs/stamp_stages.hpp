#pragma once
// The stages of a stamp run: one document per engine in flight, each reply taken as it comes,
// each save sent to the engine that holds the stamped document as soon as its stamp reply
// matches the listed count. Bates numbers are fixed in list order when the requests are built;
// outcomes wait by list position until every earlier document is final. A count that differs
// from the list's numbers the document and every later one afresh: a later document already
// saved has this run's update taken back by an undo and is stamped again. A cancel sends
// nothing new but finishes every document already sent, so that no document is skipped
// silently: each one before the last reported is saved, or has an outcome that says why not
// and which numbers it leaves unused.
//
// Stage       move                                                 next stage
// kUnsent     an engine lent, its stamp sent                       kStamping
// kStamping   the count matches: the save goes to the same engine  kSaving
//             the count differs: renumbered with every later one   kUnsent
//             the count differs after a cancel                     kDropped
//             a failure, or no pages                               kFailed
// kSaving     saved                                                kSaved
//             its engine lost: the document opened again and
//               found stamped                                      kSaved
//               found as it was, while renumbering before a cancel kUnsent
//               found as it was, or not known                      kFailed
//             a failure while renumbering, before any cancel       kUnsent
//             any other failure                                    kFailed
// kSaved      renumbered: an engine lent, the undo sent            kUndoing
//             otherwise final
// kUndoing    taken back, before any cancel                        kUnsent
//             taken back after a cancel                            kDropped
//             a failure: it keeps its numbers                      kFailed
// kFailed     an earlier count differs                             kUnsent
//             otherwise final
// kDropped    final: it stays as it was
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pool/job_pipeline.hpp"
#include "pool/pipelined_work.hpp"
#include "runs/cut_short_save.hpp"
#include "runs/run_document.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

// The pages of a stamped document whose number is wider than the page, as the engine found
// them: the page shows only part of the number.
struct CutStamps {
  std::uint32_t count = 0;
  std::uint32_t first_page = 0;  // counted from 1; 0 when there is none
};

// Where the stages send what became of each document: every document given to the stages
// and reported has exactly one Stamped or NotStamped, in list order.
class StampOutcomes {
 public:
  virtual ~StampOutcomes() = default;
  // Its stamp has gone to an engine (again, when it is renumbered).
  virtual void StampSent(const RunDocument& /*document*/) {}
  // Saved, numbered by `numbers`; `new_path` is empty when it keeps its name.
  virtual void Stamped(RunDocument& document, const std::u16string& new_path,
                       const StampSettings& numbers, const CutStamps& cut) = 0;
  // Not stamped, or its stamp taken back: `why` says why, and which numbers it leaves unused.
  virtual void NotStamped(const RunDocument& document, const std::string& why) = 0;
  // An engine was lost while it wrote `path`, at once: the file must be opened once more, so
  // that an update left half written is taken back.
  virtual void WriteCutShort(const std::u16string& path) = 0;
  // The engine saving the document at `path` (to be renamed `new_path` when not empty) was lost
  // and has been stopped: the document is opened once more at once, and what it holds then is
  // judged against `before`, the document when the save was sent.
  virtual CutShortSave CheckCutShortSave(const FileState& before, const std::u16string& path,
                                         const std::u16string& new_path) = 0;
};

class StampStages final : public PipelinedWork {
 public:
  enum class Stage { kUnsent, kStamping, kSaving, kSaved, kUndoing, kFailed, kDropped };

  // `settings` numbers the documents in list order; after a wrong count it is replaced by the
  // copy that numbered that document. The stages keep a copy of `documents`.
  StampStages(JobPipeline& pipeline, std::unique_ptr<StampSettings>& settings,
              const std::vector<RunDocument>& documents, StampOutcomes& outcomes);

  void OnCancel() override;
  void SendMore() override;
  void Take(JobPipeline::Completion& done) override;
  void Report() override;
  bool Finished() const override { return next_emit_ == entries_.size(); }

 private:
  struct Entry {
    explicit Entry(RunDocument listed) : document(std::move(listed)) {}

    RunDocument document;  // the run's copy: its count becomes the engine's after a mismatch
    Stage stage = Stage::kUnsent;
    std::unique_ptr<StampSettings> settings_copy;
    std::u16string new_path;  // empty when the document keeps its name
    bool renumber = false;    // saved with numbers that an earlier document's count made wrong
    std::string error;        // why it failed, or why it was dropped
    std::optional<FileState> before_save;  // the document when its save was sent
    CutStamps cut;                         // from its stamp's reply
  };

  // False while an undo waits for an idle engine.
  bool SendUndos();
  void SendStamps();
  // False when no engine is idle. When the pool has none at all, the document fails.
  // Lends the document's stamp the engine of a save in flight; false when none can take it.
  bool LendBehindSave(std::size_t i);
  // A stamp sent behind a save is written while the engine is busy: it must fit in the pipe's
  // buffer, so that the write does not hold up the run's thread.
  static constexpr std::int32_t kMostPagesBehindSave = 256;
  bool LendOrFail(std::size_t i);
  void SendStamp(std::size_t i);
  void SendSave(std::size_t i);
  void SendUndo(std::size_t i);
  void SendOrFail(std::size_t i, const numerel::RequestWrapper& request, WriteRetry retry,
                  Stage next);
  void NoteLostWrite(const Entry& entry, const JobPipeline::Completion& done);
  void TakeStamp(std::size_t i, const JobPipeline::Completion& done);
  void TakeSave(std::size_t i, const JobPipeline::Completion& done);
  // `lost` says how the engine was lost.
  void TakeLostSave(std::size_t i, const std::string& lost);
  void TakeUndo(std::size_t i, const JobPipeline::Completion& done);
  void TakeWrongCount(std::size_t i, std::uint32_t page_count);
  void Renumber(std::size_t j);
  void Restart(std::size_t i);
  void Fail(std::size_t i, std::string error);
  void Drop(std::size_t i, std::string why);
  bool LaterReported() const;
  static const std::u16string& SavedPath(const Entry& entry);

  JobPipeline& pipeline_;
  std::unique_ptr<StampSettings>& settings_;
  StampOutcomes& outcomes_;
  std::vector<Entry> entries_;
  std::size_t next_send_ = 0;  // the next document to stamp
  std::size_t next_emit_ = 0;  // documents before it are reported
  std::size_t sent_ = 0;       // documents before it have been sent at least once
};

}  // namespace numdesk
