/*
 * Begins, ends and answers the journals of in-place document updates. A save calls
 * UpdateJournal::begin under the document's write lock. It first refuses to go on while an earlier
 * cut-short update of the same inode is still waiting to be taken back. It then writes a begun
 * record into a ring entry, reusing a PreparedJournal's entry when its record matches. `end` hands
 * the entry to complete_journal, and a journal dropped without ending is only abandoned. On
 * opening, recover_interrupted_update gathers the ring's unended journals and any beside journal
 * for the inode, then, under the write lock, has carry_out act on each verdict of judge_journal,
 * ending only the journals it answered.
 */
#include "durable/update_journal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "durable/beside_journal.hpp"
#include "durable/document_lock.hpp"
#include "durable/journal_judge.hpp"
#include "durable/journal_ring.hpp"
#include "platform/utf8.hpp"
#include "platform/log.hpp"
#include "platform/record_file.hpp"

namespace quirepdf::durable {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";

// Describes the document to the judge as fstat found it: device, inode, journal_born's value for
// the descriptor, size, and whether it is writable. It also gives the judge a reader that fetches
// `count` bytes at `offset` through the same descriptor, so the judge can look at the document's
// bytes.
JournaledDocument journaled(const platform::File& document, const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          journal_born(document.fd()),
          static_cast<std::uint64_t>(info.st_size),
          document.writable(),
          [fd = document.fd()](std::uint64_t offset, std::size_t count) {
            return platform::read_at(fd, offset, count);
          }};
}

// The verdict on `record` for `document`, as the document is now.
std::optional<JournalVerdict> judge_now(const JournalRecord& record,
                                        const platform::File& document) {
  struct stat info {};
  // A failed fstat gives no verdict, and the callers then keep the journal as it is.
  if (::fstat(document.fd(), &info) != 0) return std::nullopt;
  return judge_journal(record, this_machine(), journaled(document, info));
}

// Does what the judge says about `record` to `document`, which `locked` holds; true when the
// journal has been answered and may end.
bool carry_out(const JournalRecord& record, platform::File& document, LockedDocument& locked,
               const std::string& shown) {
  const auto verdict = judge_now(record, document);
  if (!verdict) return false;
  // Leave neither cuts nor syncs the document, and returning false keeps the journal.
  if (verdict->action == JournalAction::Leave) {
    LOG_WARN(kTarget, "{}: an update was cut short, and is left as it is: {}", shown,
             verdict->reason);
    return false;
  }
  if (verdict->action == JournalAction::Cut) {
    // The size before the cut is kept for the log. A 10,000-byte document whose record says 8,000
    // is logged as cut back by 2,000 bytes.
    const auto size = locked.state().size;
    // What the document now holds reaches the disk before its journal ends.
    if (auto cut = locked.cut(document, record.length); !cut) {
      LOG_WARN(kTarget, "{}: could not take back an update that was cut short: {}", shown,
               cut.error().text());
      return false;
    }
    LOG_WARN(kTarget, "{}: took back an update that was cut short ({} bytes)", shown,
             size - record.length);
    return true;
  }
  // Any other action, such as Retire, keeps the document's bytes as they are. They are synced
  // before true lets the journal end, and a failed sync keeps the journal.
  LOG_WARN(kTarget,
           "{}: the journal of an update that did not end is retired, the document left as it "
           "is: {}",
           shown, verdict->reason);
  if (auto synced = document.sync_data(); !synced) {
    LOG_WARN(kTarget, "{}: could not sync it; its journal stays: {}", shown, synced.error().text());
    return false;
  }
  return true;
}

// The journals that name `document`, of this version and of the one before.
struct JournalsOf {
  std::vector<FoundJournal> found;
  std::optional<BesideJournal> beside;
  // Empty only when the ring holds no unended journal for the inode and no beside journal was
  // found.
  bool empty() const { return found.empty() && !beside; }
};

JournalsOf journals_of(const std::filesystem::path& document_path, const platform::File& document) {
  struct stat info {};
  // A failed fstat finds no journals, so recovery then does nothing.
  if (::fstat(document.fd(), &info) != 0) return {};
  return {unended_journals_of(info.st_ino), find_beside_journal(document_path, info)};
}

void take_back(JournalsOf& journals, platform::File& document, LockedDocument& locked,
               const std::string& shown) {
  // A journal whose record take_found_journal does not give is skipped untouched. Answered
  // journals end, and the rest are let go so that a later opener judges them again.
  for (FoundJournal& journal : journals.found) {
    const auto record = take_found_journal(journal, locked.state().inode);
    if (!record) continue;
    if (carry_out(*record, document, locked, shown)) {
      end_found_journal(journal);
    } else {
      let_go_found_journal(journal);
    }
  }
  // The beside journal is removed only when it was taken and answered; otherwise it stays where it
  // is.
  if (journals.beside && take_beside_journal(*journals.beside) &&
      carry_out(journals.beside->record, document, locked, shown))
    remove_beside_journal(*journals.beside);
}

// The record of an update of the open document `fd`, `length` bytes long, that begins with
// `opening`.
JournalRecord begun_record(int fd, const struct stat& document, std::uint64_t length,
                           std::string_view opening) {
  JournalRecord record;
  record.length = length;
  record.device = static_cast<std::uint64_t>(document.st_dev);
  record.inode = static_cast<std::uint64_t>(document.st_ino);
  record.born = journal_born(fd);
  // Keeps at most kOpeningSize bytes; a shorter opening is kept whole.
  record.opening = std::string(opening.substr(0, UpdateJournal::kOpeningSize));
  record.machine = journal_machine();
  record.boot = journal_boot();
  return record;
}

}  // namespace

std::expected<std::optional<UpdateJournal>, platform::IoError> UpdateJournal::begin(
    const std::filesystem::path& document_path, const platform::File& file, std::uint64_t length,
    std::string_view opening, std::optional<PreparedJournal> prepared) {
  // A file open for reading only refuses the append; there is nothing to take back.
  if (!file.writable() || opening.empty() || journal_folder().empty()) return std::nullopt;
  const std::string shown = platform::utf8_lossy(document_path.native());
  struct stat document {};
  if (::fstat(file.fd(), &document) != 0) return std::nullopt;
  // Each unended journal of this inode is only judged here, never acted on, and is let go again.
  // Any verdict but Retire refuses the update, while a journal that cannot be taken or judged does
  // not stop it. The error tells the user to reopen the document for Cut, and otherwise to open it
  // on the machine that began it.
  for (FoundJournal& found : unended_journals_of(document.st_ino)) {
    const auto record = take_found_journal(found, document.st_ino);
    if (!record) continue;
    const auto verdict = judge_now(*record, file);
    let_go_found_journal(found);
    if (verdict && verdict->action != JournalAction::Retire)
      return std::unexpected(platform::IoError(
          platform::IoErrorKind::AlreadyExists,
          "an earlier update of this document was cut short and has not been taken back yet "
          "(" +
              std::string(verdict->reason) + "): open it " +
              (verdict->action == JournalAction::Cut ? "again" : "on the machine that began it") +
              " to take it back"));
  }

  const JournalRecord record = begun_record(file.fd(), document, length, opening);

  // The entry leaves the prepared journal first, so the prepared journal's destructor no longer
  // drops it.
  if (prepared && prepared->entry_) {
    const std::size_t entry = *std::exchange(prepared->entry_, {});
    const JournalRecord& before = prepared->record_;
    // Once the prepared record is on the disk, it is reused as it is when it names the same
    // device, inode and length and `opening` starts with the recorded prefix. A document that grew
    // since it was prepared fails the length check. If the wait fails, a fresh entry is taken
    // below.
    if (auto written = wait_begun_journal(entry); written) {
      if (before.length == length && before.device == record.device &&
          before.inode == record.inode && opening.starts_with(before.opening))
        return UpdateJournal(entry);
      // Prepared for another update than this one: this one's record takes its place.
      if (auto rewritten = write_begun_journal(entry, record); !rewritten) {
        LOG_WARN(kTarget, "{}: this update goes without a journal: {}", shown,
                 rewritten.error().text());
        return std::nullopt;
      }
      return UpdateJournal(entry);
    }
  }

  // A NotFound error is logged at debug level only, and any other as a warning; either way the
  // update goes on without a journal.
  auto entry = take_journal_entry();
  if (!entry) {
    if (entry.error().kind() == platform::IoErrorKind::NotFound) {
      LOG_DEBUG(kTarget, "{}: this update goes without a journal: {}", shown, entry.error().text());
    } else {
      LOG_WARN(kTarget, "{}: this update goes without a journal: {}", shown, entry.error().text());
    }
    return std::nullopt;
  }
  if (auto written = write_begun_journal(*entry, record); !written) {
    LOG_WARN(kTarget, "{}: this update goes without a journal: {}", shown, written.error().text());
    return std::nullopt;
  }
  return UpdateJournal(*entry);
}

std::optional<PreparedJournal> PreparedJournal::begin(const platform::File& file,
                                                      std::string_view opening) {
  // Same gating as UpdateJournal::begin, without its check for earlier cut-short updates. The
  // length recorded is the file's size now.
  if (!file.writable() || opening.empty() || journal_folder().empty()) return std::nullopt;
  struct stat document {};
  if (::fstat(file.fd(), &document) != 0) return std::nullopt;
  // Without an entry now, the save takes one itself.
  auto entry = take_journal_entry();
  if (!entry) return std::nullopt;
  JournalRecord record =
      begun_record(file.fd(), document, static_cast<std::uint64_t>(document.st_size), opening);
  // The record is only started here; UpdateJournal::begin waits for it through wait_begun_journal.
  start_begun_journal(*entry, record);
  return PreparedJournal(*entry, std::move(record));
}

PreparedJournal::~PreparedJournal() {
  // An entry still held was never claimed by UpdateJournal::begin, so its begun record is dropped.
  if (entry_) drop_begun_journal(*entry_);
}

UpdateJournal::~UpdateJournal() {
  // abandon_journal stops holding the entry and unlocks it without writing any state to it.
  if (entry_) abandon_journal(*entry_);
}

void UpdateJournal::end(const platform::File& document) && {
  // Clearing entry_ first keeps the destructor from abandoning an entry that now belongs to
  // complete_journal. Calling end on an object with no entry does nothing.
  if (entry_) complete_journal(*std::exchange(entry_, {}), document);
}

void recover_interrupted_update(const std::filesystem::path& document_path,
                                platform::File& document) {
  JournalsOf journals = journals_of(document_path, document);
  // With nothing to recover, no lock is tried at all.
  if (journals.empty()) return;
  const std::string shown = platform::utf8_lossy(document_path.native());
  // Held by a writer at work, or by a reader: what the journal speaks for is decided later.
  auto locked = LockedDocument::take(document, LockedDocument::Wait::NotAtAll);
  // A lock that was taken but is not held, as for a file open for reading only, is treated like a
  // failed one: it is logged at info level and the document is left.
  if (!locked || !locked->locked()) {
    LOG_INFO(kTarget,
             "{}: an update of it has not ended, and the file is locked ({}); left as it is", shown,
             locked ? "open for reading only" : locked.error().text());
    return;
  }
  take_back(journals, document, *locked, shown);
}

void recover_interrupted_update(const std::filesystem::path& document_path,
                                platform::File& document, LockedDocument& locked) {
  // Without the write lock, no journal is even looked up.
  if (!locked.locked()) return;
  JournalsOf journals = journals_of(document_path, document);
  if (!journals.empty())
    take_back(journals, document, locked, platform::utf8_lossy(document_path.native()));
}

}  // namespace quirepdf::durable
