#pragma once
// A journal of an update appended to a document in place. A process killed half way through
// the append leaves the document with part of an update at its end, which no reader accepts;
// the journal says how long the document was before, so that whoever opens the document next
// cuts it back and the user's file is as it was.
//
// Journals lie in this user's own journal folder, never beside the document (whose folder
// others may write), and name the document by its device and inode: a document reached by
// any name, through a link or not, finds the same journal. The writer holds the document's
// write lock from before its journal begins until the journal has ended, and a journal is
// acted on only by an opener that holds that lock itself: no update is cut while any save of
// the document runs, and another process's read lock can only put a recovery off.
//
// The journal reaches the disk before the update's first byte does, and the update reaches
// it before the journal says ended (see journal_ring.hpp for when), so that after a power cut
// too the document is either as it was, or holds the whole update, or is cut back at its next
// opening.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "durable/journal_record.hpp"
#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::durable {

class LockedDocument;

// The record of an update that a save may append later, written while the caller goes on
// (as while the document is stamped), so that the save finds it on the disk and need not wait
// for it. Dropped without a save, its record ends.
class PreparedJournal {
 public:
  // Starts the record of an update of the open document `file`, as long as it is now, that
  // will begin with `opening`; nothing where no journal is kept or the file is read-only.
  static std::optional<PreparedJournal> begin(const platform::File& file, std::string_view opening);

  PreparedJournal(PreparedJournal&& other) noexcept
      : entry_(std::exchange(other.entry_, {})), record_(std::move(other.record_)) {}
  PreparedJournal& operator=(PreparedJournal&& other) noexcept {
    if (this != &other) {
      std::swap(entry_, other.entry_);
      std::swap(record_, other.record_);
    }
    return *this;
  }
  ~PreparedJournal();

 private:
  friend class UpdateJournal;
  PreparedJournal(std::size_t entry, JournalRecord record)
      : entry_(entry), record_(std::move(record)) {}
  std::optional<std::size_t> entry_;  // held until its update ends, or it is dropped
  JournalRecord record_;
};

class UpdateJournal {
 public:
  // The most bytes of the update's opening that a journal records.
  static constexpr std::size_t kOpeningSize = kJournalOpeningSize;

  // Writes the journal of the open document `file`, `length` bytes long, whose update begins
  // with `opening` (its first kOpeningSize bytes count); the caller holds the document's write
  // lock. Gives no journal where none can be written (no journal folder): the update then goes
  // on as before. Fails when an earlier update of this document was cut short and not taken
  // back yet: appending behind it would bury it. A `prepared` record of this very update is
  // used as it is; one of another is written over.
  static std::expected<std::optional<UpdateJournal>, platform::IoError> begin(
      const std::filesystem::path& document_path, const platform::File& file, std::uint64_t length,
      std::string_view opening, std::optional<PreparedJournal> prepared = std::nullopt);

  UpdateJournal(UpdateJournal&& other) noexcept : entry_(std::exchange(other.entry_, {})) {}
  UpdateJournal& operator=(UpdateJournal&& other) noexcept {
    if (this != &other) std::swap(entry_, other.entry_);
    return *this;
  }
  // A journal that was not ended stays, as after a crash: the next opener decides.
  ~UpdateJournal();

  // The update of `document` is complete, or was cut back out: its bytes go to the disk, then
  // the journal ends. A document that cannot be synced keeps its journal for the next opener.
  void end(const platform::File& document) &&;

 private:
  explicit UpdateJournal(std::size_t entry) : entry_(entry) {}
  std::optional<std::size_t> entry_;  // held, and so locked, until the journal ends
};

// Takes back an update whose writer died half way: cuts `document`, the file just opened at
// `document_path`, back to the length its journal recorded, and ends the journal. Only a
// journal of this file is looked at, and only while nobody else holds a lock on the file; what
// is done follows `judge_journal`. A journal that an earlier version left beside the document
// is judged alike, and goes.
void recover_interrupted_update(const std::filesystem::path& document_path,
                                platform::File& document);
// The same under the lock that the caller holds on `document` (a file open for reading only,
// which cannot be locked, is left as it is).
void recover_interrupted_update(const std::filesystem::path& document_path,
                                platform::File& document, LockedDocument& locked);

}  // namespace quirepdf::durable
