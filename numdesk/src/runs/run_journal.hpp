#pragma once
// The log of a stamp or undo run kept on disk as the run goes, so that a run cut short (the
// desktop killed, the power gone) is told at the next start with what it had done. One file per
// run in the private folder "runs" of the user's data folder, made new (never an existing file
// or a link), one JSON record a line, each line written at once: the run's kind, start and
// documents, then its log texts and the documents it reported, and last its end. The run holds a
// lock on its file while it lives, so that another instance never takes a live run for one cut
// short.
#include <QString>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.hpp"
#include "platform/unique_fd.hpp"
#include "runs/run_document.hpp"

namespace numdesk {

enum class RunKind { kStamp, kUndo };

class RunJournal {
 public:
  // The new run's file with its first record; the text to log when it cannot be made.
  static std::expected<std::unique_ptr<RunJournal>, QString> Begin(
      RunKind kind, const std::vector<RunDocument>& documents);
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;
  ~RunJournal();

  // A text of the run's log, as said.
  void Text(const QString& text);
  // The log has said what became of the document at `path`.
  void Reported(std::u16string_view path);
  // The run has ended, whether done, stopped or failed.
  void End();

 private:
  RunJournal(platform::UniqueFd file, platform::WriteLock lock)
      : file_(std::move(file)), lock_(std::move(lock)) {}
  void Write(const std::string& line);

  platform::UniqueFd file_;
  platform::WriteLock lock_;
};

// A run whose journal has no end.
struct CutShortRun {
  RunKind kind = RunKind::kStamp;
  QString started;  // local time, as a person reads it
  std::size_t documents = 0;
  std::vector<QString> log;         // its texts, in order
  std::vector<QString> unreported;  // its documents that the log did not report, in list order
};

// The runs cut short, oldest first. Each is told once: its journal is marked ended as it is
// taken, and journals of ended runs are removed. Journals that are not this user's own records,
// or whose run still lives, are left alone.
std::vector<CutShortRun> TakeCutShortRuns();

// What the Run page's log shows of `run`: a line that says the run did not end, its log, and the
// documents it did not report.
QString CutShortRunText(const CutShortRun& run);

}  // namespace numdesk
