#pragma once
// This process's side of the journal file: the entries it holds, the lookup of records that
// name a document, and the updates whose bytes wait to be synced together.
//
// A record reaches the disk before any byte of its update does; a record begun ahead of its
// update (while the document is changed) is written by a thread of its own meanwhile. The
// update's own bytes need not reach the disk at once: a record left over a whole update is
// harmless (the judge leaves such an update as it is), so the documents of several saves are
// synced together, after several saves or when the process has nothing else to do, by a thread
// of its own while the process goes on; only then do their records end.
//
// Journals of the version before, one record to a slot file "{n}.journal" in the same folder,
// are read once, when the folder is first used, and looked at until their documents are opened.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "cos/journal_record.hpp"
#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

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
// The update of `document` that entry `index` records is complete, or was cut back out: its
// record ends once the document's bytes are on the disk, with the next sync of the documents
// that wait. A document that cannot be synced keeps its record for the next opener.
void complete_journal(std::size_t index, const platform::File& document);
// The update that entry `index` records was left as it is (cut short): the record stays for
// the next opener, and the entry is let go.
void abandon_journal(std::size_t index);

// Whether saves of this process wait for their documents' sync.
bool journal_syncs_pending();
// Starts the sync of the documents whose saves wait, on a thread of its own
// that ends their records once it is done (and drops the free entries at the end of this
// process's journal file, which openers read); this process goes on meanwhile.
void start_journal_sync();
// Syncs the documents whose saves wait, ends their records, and returns
// once every sync started before is done too.
void settle_journal();

}  // namespace quirepdf::cos
