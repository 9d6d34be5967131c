/*
 * Keeps a journal of JSON lines for each run in the "runs" data folder, and at a later start reads
 * back the journals that have no end. Begin creates a new file, takes a write lock on it and
 * writes the opening record with the run's kind, start time and document paths. Text, Reported and
 * End each append one record through Write. TakeCutShortRuns goes through the journal names oldest
 * first and skips files it cannot open, stat, claim as its own or lock. It deletes journals that
 * ended or never began, and marks the rest "told" before returning them. CutShortRunText turns one
 * such run into CR LF lines for the page's log.
 */
#include "runs/run_journal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/io_error.hpp"
#include "platform/io_error_user_text.hpp"
#include "platform/private_folder.hpp"
#include "platform/record_file.hpp"
#include "resources/resource_format.hpp"
#include "resources/string_table.hpp"
#include "resources/utf8_text.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

using nlohmann::json;

constexpr int kCutShortBanner = 61330;      // "The %s run of %d documents ... Its log up to then:"
constexpr int kCutShortUnreported = 61331;  // "Not reported as done: ..."
constexpr int kNoJournal = 61332;           // "This run's log cannot be kept in %s (%hs). ..."

constexpr std::string_view kJournalPrefix = "run-";
constexpr std::string_view kJournalSuffix = ".log";

// Empty when there is no data folder: Begin then refuses, and TakeCutShortRuns returns no runs.
std::optional<std::filesystem::path> JournalFolder() {
  std::optional<std::filesystem::path> data = platform::numerel_data_folder();
  if (!data) return std::nullopt;
  return *data / "runs";
}

// Paths are stored as UTF-8, converted through QString from their UTF-16 form.
std::string JournalUtf8(std::u16string_view text) {
  return Utf8FromText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

// An indent of -1 keeps each record on one line, and invalid UTF-8 is replaced rather than thrown
// on, so no text can abort a record.
std::string RecordLine(const json& record) {
  return record.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}

// The new file under a name of the run's start and a random number; a name taken draws another.
std::expected<platform::UniqueFd, platform::IoError> CreateJournalFile(int folder) {
  std::random_device random;
  // The time is taken once, so retries change only the number; the fixed-width "yyyyMMdd-HHmmss"
  // form makes names sort by start time.
  const std::string started =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  for (int draw = 0;; ++draw) {
    char number[16];
    // Padded to eight hex digits, e.g. 0x2a gives "0000002a", so every name has the same length.
    std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(random()));
    const std::string name =
        std::string(kJournalPrefix) + started + "-" + number + std::string(kJournalSuffix);
    platform::UniqueFd file(
        ::openat(folder, name.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600));
    if (file.valid()) return file;
    // Only a taken name draws again. Any other error, or a collision on the 17th try (draw 16),
    // returns the error of that last open.
    if (errno != EEXIST || draw == 16) return std::unexpected(platform::IoError::last_os_error());
  }
}

QString KindText(RunKind kind) {
  // Every kind other than kUndo is named "stamp"; ReadRun maps the names back the same way.
  return kind == RunKind::kUndo ? QStringLiteral("undo") : QStringLiteral("stamp");
}

// The records of one journal; a line cut off by the end of the run is no record.
std::optional<CutShortRun> ReadRun(std::string_view bytes, bool& ended) {
  CutShortRun run;
  std::vector<std::string> documents;
  std::set<std::string> reported;
  bool begun = false;
  // `ended` is an out-parameter and is reset here, so a caller's earlier value never leaks
  // through.
  ended = false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // A trailing fragment with no '\n', such as a write cut off mid-line, ends the read unparsed.
    if (end == bytes.npos) break;
    // With exceptions off, a malformed line parses to a discarded value. is_object rejects it, so
    // one damaged line is skipped instead of ending the read.
    const json record = json::parse(bytes.substr(0, end), nullptr, false);
    bytes.remove_prefix(end + 1);
    if (!record.is_object()) continue;
    // A record counts by the first of run, log, reported and ended it has. A second run record
    // overwrites kind and start and appends its documents to the list.
    if (const auto kind = record.find("run"); kind != record.end() && kind->is_string()) {
      begun = true;
      run.kind = *kind == "undo" ? RunKind::kUndo : RunKind::kStamp;
      run.started = TextFromUtf8(record.value("started", std::string()));
      for (const json& document : record.value("documents", json::array()))
        if (document.is_string()) documents.push_back(document.get<std::string>());
    } else if (const auto text = record.find("log"); text != record.end() && text->is_string()) {
      run.log.push_back(TextFromUtf8(text->get<std::string>()));
    } else if (const auto done = record.find("reported");
               done != record.end() && done->is_string()) {
      // A set, so a document reported twice counts once; matching is by exact UTF-8 path.
      reported.insert(done->get<std::string>());
    } else if (record.contains("ended")) {
      // Any "ended" value counts: "run" from End and "told" from TakeCutShortRuns alike.
      ended = true;
    }
  }
  // A journal without a run record is no run; the caller deletes it.
  if (!begun) return std::nullopt;
  // Listed paths are counted with duplicates. E.g. three documents with one reported give
  // documents 3 and two unreported, in list order.
  run.documents = documents.size();
  for (const std::string& document : documents)
    if (!reported.contains(document)) run.unreported.push_back(TextFromUtf8(document));
  return run;
}

// Loops over partial writes and retries on EINTR. An error or a zero-byte write returns false and
// leaves the rest unwritten.
bool WriteRecordBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The names of the journals in the open folder, oldest first.
std::vector<std::string> JournalNames(int folder) {
  std::vector<std::string> names;
  // A separate descriptor for fdopendir, because closedir closes the one it is given and the
  // caller's folder must stay open.
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return names;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(kJournalPrefix) && name.ends_with(kJournalSuffix))
      names.emplace_back(name);
  }
  ::closedir(entries);
  // Names share the prefix and a fixed-width time, so string order is start order; runs started in
  // the same second are ordered by their random number.
  std::ranges::sort(names);
  return names;
}

}  // namespace

std::expected<std::unique_ptr<RunJournal>, QString> RunJournal::Begin(
    RunKind kind, const std::vector<RunDocument>& documents) {
  const std::optional<std::filesystem::path> folder_path = JournalFolder();
  // Every failure gives the same kNoJournal text, with the folder (or "the data folder" when there
  // is none) and the reason.
  const auto refuse = [&](const std::string& why) {
    return std::unexpected(FormatResourceString(
        kNoJournal,
        {folder_path ? PathText(*folder_path) : QStringLiteral("the data folder"), why}));
  };
  if (!folder_path) return refuse("neither XDG_DATA_HOME nor HOME is an absolute path");
  auto folder = platform::open_private_folder(*folder_path, true);
  if (!folder) return refuse(platform::user_text(folder.error()));
  auto file = CreateJournalFile(folder->get());
  if (!file) return refuse(platform::user_text(file.error()));
  // The lock is taken before the first record is written and is held for the journal's life.
  // TakeCutShortRuns skips any journal whose lock it cannot take.
  auto lock = platform::WriteLock::try_take(file->get());
  if (!lock) return refuse(platform::user_text(lock.error()));
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<RunJournal> journal(new RunJournal(std::move(*file), std::move(*lock)));
  json paths = json::array();
  for (const RunDocument& document : documents) paths.push_back(JournalUtf8(document.path));
  journal->Write(RecordLine(
      {{"run", Utf8FromText(KindText(kind))},
       {"started",
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()},
       {"documents", std::move(paths)}}));
  return journal;
}

RunJournal::~RunJournal() = default;

void RunJournal::Text(const QString& text) { Write(RecordLine({{"log", Utf8FromText(text)}})); }

void RunJournal::Reported(std::u16string_view path) {
  Write(RecordLine({{"reported", JournalUtf8(path)}}));
}

void RunJournal::End() { Write(RecordLine({{"ended", "run"}})); }

// A line that cannot be written is lost; the run goes on, and its log shows on the page all
// the same.
void RunJournal::Write(const std::string& line) { WriteRecordBytes(file_.get(), line); }

std::vector<CutShortRun> TakeCutShortRuns() {
  std::vector<CutShortRun> runs;
  const std::optional<std::filesystem::path> folder_path = JournalFolder();
  if (!folder_path) return runs;
  auto folder = platform::open_private_folder(*folder_path, false);
  if (!folder) return runs;
  for (const std::string& name : JournalNames(folder->get())) {
    platform::UniqueFd file(
        ::openat(folder->get(), name.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // Files that cannot be opened or stat'ed, or that fail not_own_record, are left in place.
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || platform::not_own_record(info))
      continue;
    // A run that still lives holds its lock.
    auto lock = platform::WriteLock::try_take(file.get());
    if (!lock) continue;
    bool ended = false;
    std::optional<CutShortRun> run =
        ReadRun(platform::read_at(file.get(), 0, static_cast<std::size_t>(info.st_size)), ended);
    if (ended || !run) {
      ::unlinkat(folder->get(), name.c_str(), 0);
      continue;
    }
    // Makes ReadRun report ended next time, so the run is returned once and its journal is deleted
    // at the following start.
    WriteRecordBytes(file.get(), RecordLine({{"ended", "told"}}));
    runs.push_back(std::move(*run));
  }
  return runs;
}

QString CutShortRunText(const CutShortRun& run) {
  const QString line_break = QStringLiteral("\r\n");
  QString text = FormatResourceString(
                     kCutShortBanner,
                     {KindText(run.kind), static_cast<std::int64_t>(run.documents), run.started}) +
                 line_break;
  for (const QString& said : run.log) text += said + line_break;
  // The unreported heading appears only when some document went unreported.
  if (!run.unreported.empty()) {
    text += LoadResourceString(kCutShortUnreported) + line_break;
    for (const QString& document : run.unreported) text += document + line_break;
  }
  return text;
}

}  // namespace numdesk
