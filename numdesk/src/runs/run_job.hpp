#pragma once
// One stamp or undo run on a worker thread of its own. The job reaches its window
// only through its progress reporter, and the document list only through rename notices; it
// never opens a document itself: every file operation is an engine's.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pool/engine_pool.hpp"
#include "progress/progress_reporter.hpp"
#include "runs/run_document.hpp"
#include "runs/run_journal.hpp"
#include "runs/run_worker.hpp"
#include "runs/stamp_stages.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

class RunJob final : public RunWorker, private StampOutcomes {
 public:
  // A run's waits end on events (a reply, an engine given back to the pool, the cancel); this
  // only bounds a wait that none of them ends.
  static constexpr std::chrono::milliseconds kIdleWait{1000};
  // A document of this many pages may keep an engine busy for minutes: the log names it when
  // its stamp starts, and the bar shows that it is being worked on until it ends.
  static constexpr std::int32_t kLongDocumentPages = 100;

  // A stamp run.
  RunJob(std::unique_ptr<StampSettings> settings, std::vector<RunDocument> documents,
         std::unique_ptr<ProgressReporter> reporter, EnginePool& pool = EnginePool::instance());
  // An undo run.
  RunJob(std::vector<RunDocument> documents, std::unique_ptr<ProgressReporter> reporter,
         EnginePool& pool = EnginePool::instance());
  // Waits for the job's thread: the window thread deletes a job only after its end was
  // reported, yet the thread may still be on its way out.
  ~RunJob() override;
  RunJob(const RunJob&) = delete;
  RunJob& operator=(const RunJob&) = delete;

  // After the stamp, each document stamped is handed to the system's print service, and the
  // log says what became of it. Called before Start.
  void PrintStampedDocuments() { print_ = true; }
  // The run's log is also kept in `journal` as it goes, and its end marked there. Called before
  // Start.
  void KeepJournal(std::unique_ptr<RunJournal> journal);

  // Runs ThreadMain on the job's thread.
  void Start() override;
  void ThreadMain();

  // Appends one row to the CSV log, the header first.
  void WriteCsvLine(std::string_view begin, std::string_view end, std::u16string_view path,
                    std::u16string_view new_path, std::string_view error);
  const std::string& CsvText() const { return csv_; }

 private:
  void RunStamp();
  // The stamp stages' outcomes: a log line, a CSV row and the bar's progress for each.
  void Stamped(RunDocument& document, const std::u16string& new_path, const StampSettings& numbers,
               const CutStamps& cut) override;
  void NotStamped(const RunDocument& document, const std::string& why) override;
  void StampSent(const RunDocument& document) override;
  void EndLongStamp(const std::u16string& path);
  void WriteCutShort(const std::u16string& path) override;
  CutShortSave CheckCutShortSave(const FileState& before, const std::u16string& path,
                                 const std::u16string& new_path) override;
  void PrintStamped();
  void RunUndo();
  // Has each noted document opened once more: an engine that opens a document takes back an
  // update that a dead engine left half written, so the run leaves no document torn.
  void ReopenDocumentsOfLostEngines();
  // Has an engine open each of `paths` once, within the pool's silence bound; how many it
  // opened.
  std::size_t Reopen(const std::vector<std::u16string>& paths);
  void ThrowIfCanceled() const;
  std::int64_t ProgressTotal() const;

  std::unique_ptr<StampSettings> settings_;
  std::unique_ptr<ProgressReporter> reporter_;
  std::unique_ptr<RunJournal> journal_;
  std::vector<RunDocument> documents_;
  std::vector<std::u16string> lost_engines_documents_;
  bool print_ = false;
  std::vector<std::u16string> to_print_;            // stamped, as named after the stamp
  std::map<std::u16string, QString> long_in_work_;  // by path: what the bar says of it
  std::string csv_;
  std::int64_t progress_ = 0;
  EnginePool* pool_ = nullptr;
  std::thread thread_;
};

}  // namespace numdesk
