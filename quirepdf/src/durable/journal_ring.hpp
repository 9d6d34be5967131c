#pragma once
// This process's side of the journal file: the entries it holds, the lookup of records that
// name a document, and the documents whose saves are being synced.
//
// A record reaches the disk before any byte of its update does; a record begun ahead of its
// update (while the document is changed) is written by a thread of its own meanwhile. Once an
// update is whole, its document is synced (its own bytes, `fdatasync`) by another thread while
// the save goes on (renames the file, closes the document); the save is answered only once
// that sync is done (`await_synced_saves`), and only then does its record end. A request that
// has already arrived is taken up meanwhile, its reply sent after the save's. Several engines
// syncing at once share the file system's commits.
//
// Journals of the version before, one record to a slot file "{n}.journal" in the same folder,
// are read once, when the folder is first used, and looked at until their documents are opened.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "durable/journal_record.hpp"
#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::durable {

// The folder where updates are journaled; none (the default) journals nothing. Setting it
// first ends what this process still had waiting under the folder before.
void set_journal_folder(std::filesystem::path folder);
const std::filesystem::path& journal_folder();

// A record that names a document and has not ended, found by an opener; another process may
// still hold it.
struct FoundJournal {
  JournalRecord record;
  unsigned file = 0;      // the journal file that holds it
  std::size_t index = 0;  // its entry there
  int slot_fd = -1;       // or the slot file of the version before that holds it
};

// The records, not held by this process, that name inode `inode` (on any device: a file system
// may come back under another number; `judge_journal` tells the very file) and have not ended.
// Reads each journal file once; the folder is not listed (but when first used).
std::vector<FoundJournal> unended_journals_of(std::uint64_t inode);
// Takes `found` for this process when no other holds it, and reads its record again; nothing
// when it is held, or no longer names the inode or has ended.
std::optional<JournalRecord> take_found_journal(FoundJournal& found, std::uint64_t inode);
// Ends a record taken by `take_found_journal`, once its document is as the record asks; or
// lets it go as it is.
void end_found_journal(const FoundJournal& found);
void let_go_found_journal(const FoundJournal& found);

// An entry of the journal file held by this process for a new record: its index.
std::expected<std::size_t, platform::IoError> take_journal_entry();
// Writes the record of an update about to begin; it is on the disk when this returns.
std::expected<void, platform::IoError> write_begun_journal(std::size_t index,
                                                           const JournalRecord& record);
// Starts writing the record of an update that may begin later, on a thread of its own, and
// returns at once; `wait_begun_journal` returns once it is on the disk, or why it is not (the
// entry is then let go as free).
void start_begun_journal(std::size_t index, const JournalRecord& record);
std::expected<void, platform::IoError> wait_begun_journal(std::size_t index);
// The update that entry `index` was begun for never began: once its record is written, it
// ends, and the entry is free again.
void drop_begun_journal(std::size_t index);
// The update of `document` that entry `index` records is complete, or was cut back out: the
// document is handed to the syncer at once, and its record ends once its bytes are on the
// disk. A document that cannot be synced keeps its record, as begun, for the next opener.
void complete_journal(std::size_t index, const platform::File& document);
// The update that entry `index` records was left as it is (cut short): the record stays for
// the next opener, and the entry is let go.
void abandon_journal(std::size_t index);

// Returns once the document of every save completed so far is on the disk: a save is
// answered only then.
void await_synced_saves();
// The saves completed so far, counted: those completed while a request was taken up are the
// ones numbered from the count before it to the count after.
std::uint64_t completed_saves();
// Why the sync of the first save numbered in [first, end) failed, once synced, or nothing: a
// save whose document is not on the disk is answered by this error, not as saved. Failures of
// saves numbered before `end` are forgotten.
std::optional<platform::IoError> sync_failure(std::uint64_t first, std::uint64_t end);
// Whether the document of a save completed so far is not on the disk yet.
bool saves_syncing();
// Whether this process saved anything since it was last idle.
bool journal_idle_work();
// The process is idle: once its saves are synced, the free entries at the end of its journal
// file (which openers read) go; the process goes on meanwhile.
void start_journal_sync();
// Returns once every save is on the disk, its record ended, and the journal file has shrunk.
void settle_journal();

}  // namespace quirepdf::durable
