#pragma once
// The ring of this process's journal entries, shared by the files of its jobs: the ring itself
// (journal_ring.cpp: the folder, the files, entries taken and records found), the recorder
// (journal_recorder.cpp), the syncer (journal_sync.cpp) and the shrinking of the file once
// idle (journal_shrink.cpp). Only those files include it.
#include <sys/types.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "durable/journal_file.hpp"
#include "durable/journal_record.hpp"
#include "durable/journal_ring.hpp"
#include "platform/file.hpp"
#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::durable {

// Entries a writer uses at once: the record begun for the next save while the documents of
// the saves before are still being synced, their records not yet ended.
inline constexpr std::size_t kEntriesAtWork = 16;
// Entries are as many as writers at work at once, each with the saves whose documents are
// being synced, and writers that died before their documents were opened again; past this
// many, updates go without a journal.
inline constexpr std::size_t kMostEntries = 1024;
// The most entries a writer holds before a new record waits for the sync under way.
inline constexpr std::size_t kMostHeld = 4 * kEntriesAtWork;
// Journal files are as many as writers at work at once.
inline constexpr unsigned kMostFiles = 256;
// The entries of a writer's own file that are laid out on the disk when it claims the file
// and kept when it shrinks.
inline constexpr std::size_t kLaidOutEntries = 2 * kEntriesAtWork;

// What an entry can be used for by a writer that got its lock.
enum class EntryUse { Free, AfterSync, Kept };

// `device` is the journal's own filesystem, the one that a sync of it puts on the disk.
EntryUse use_of(std::string_view bytes, std::uint64_t device);

// A whole update whose record ends once its document's bytes are on the disk.
struct SyncedSave {
  std::size_t index;
  std::uint64_t number;  // as `complete` counted it
  platform::UniqueFd document;
};

struct OldSlot {
  std::string name;
  platform::UniqueFd fd;
};

// This process's journal. Three threads use it, each holding `mutex` while it looks at or
// changes any member, and never while it waits for the disk:
// - the caller's (the engine's request thread) takes entries, writes records, hands the
//   documents of complete updates to the syncer, and before it answers a save waits until
//   the syncer has put that document on the disk (`await_synced`); it also waits for the
//   recorder when a save needs the record begun ahead of it, and for the syncer when it holds
//   kMostHeld entries and none is free;
// - the recorder writes the records queued by `start_begun` (`recording_`) and files how each
//   went (`recorded_`);
// - the syncer takes what `syncing_` holds when it wakes, syncs those documents, ends their
//   records and hands their entries back to `free_`; documents handed meanwhile wait for its
//   next round.
// Neither worker waits for the caller. Entries: `held_` is every entry this process holds a
// lock on; each of them is in `free_` (its record ended), or in `syncing_`, or speaks for a
// record begun or an update under way. The caller alone changes `files_`, `own_` and
// `old_slots_`.
class JournalRing {
 public:
  ~JournalRing();

  // Held for every call, and by the syncer whenever it is not syncing.
  std::mutex mutex;
  void reset(std::unique_lock<std::mutex>& lock, std::filesystem::path folder);
  const std::filesystem::path& path() const { return path_; }
  std::vector<FoundJournal> unended_of(std::uint64_t inode);

  std::optional<JournalRecord> take_found(FoundJournal& found, std::uint64_t inode);
  void end_found(const FoundJournal& found);

  void let_go(const FoundJournal& found);
  std::expected<std::size_t, platform::IoError> take(std::unique_lock<std::mutex>& lock);

  std::expected<void, platform::IoError> write_begun(std::size_t index,
                                                     const JournalRecord& record);
  void start_begun(std::size_t index, const JournalRecord& record);
  // Wakes the recorder for the records started; called without the lock.
  void wake_recorder() { to_record_.notify_one(); }

  std::expected<void, platform::IoError> wait_begun(std::unique_lock<std::mutex>& lock,
                                                    std::size_t index);
  void drop_begun(std::unique_lock<std::mutex>& lock, std::size_t index);

  std::uint64_t complete(std::size_t index, const platform::File& document);
  // Why the sync of the first save numbered in [first, end) failed, or nothing; failures of
  // saves numbered before `end` are forgotten.
  std::optional<platform::IoError> sync_failure(std::uint64_t first, std::uint64_t end);
  // The saves completed so far, counted.
  std::uint64_t completed() const { return completed_; }
  void abandon(std::size_t index);

  // Whether saves were made since the process was last idle.
  bool idle_work() const { return idle_work_; }
  // Whether a save's document is still on its way to the disk.
  bool syncing() const { return !syncing_.empty(); }

  // Returns once every document handed to the syncer so far is on the disk.
  void await_synced(std::unique_lock<std::mutex>& lock);

  // The process has nothing else to do: once its saves are synced, its file shrinks (by the
  // syncer when it still syncs, else now).
  void settle_when_idle();

  // Returns once every save is on the disk and the file has shrunk.
  void settle(std::unique_lock<std::mutex>& lock);

 private:
  // In a child forked from this process, the entries the parent held are the parent's (their
  // locks belong to descriptions that both share): the child neither reuses the free ones nor
  // syncs the parent's saves, and takes entries of its own.
  void adopt_after_fork();

  // Writes the records started by `start_begun`, one after another, each on the disk before
  // it counts as written.
  void record_loop();

  // Waits for the records under way, then ends the thread that writes them.
  void stop_recorder(std::unique_lock<std::mutex>& lock);
  void sync_loop();

  void shrink_when_synced();

  // Once idle, the file keeps no free entries at its end beyond those laid out: openers read
  // less of it. An entry that another process holds, or whose record has not ended,
  // stays with all before it.
  void shrink_own_file();
  void stop_syncer(std::unique_lock<std::mutex>& lock);

  // Opens the folder, made when `create` is set, and the journal files that other writers
  // made since the last look: the folder is listed once, then only the next file's name is
  // looked up (files are numbered from 0 and never removed).
  bool open(bool create);

  // The lowest number that no known journal file has.
  unsigned next_number() const;
  bool add_file(unsigned number);

  // A journal file of this process's own: one that no other writer has claimed, or a new one.
  bool claim_own_file();

  JournalFile& own_file() { return files_.at(*own_); }
  const JournalFile* file_of(const FoundJournal& found) const;

  // The journal files, and slot files of the version before: those whose record has not ended
  // are kept open, those whose record ended and that nobody uses go.
  void read_folder();

  // Takes the entries that no other writer holds and that are free, or free after one sync.
  void gather_entries();

  // Writers that died left whole updates waiting for a sync. Their documents cannot be opened
  // by their inodes, so it is one sync of the filesystem, which waits for whatever else is
  // being written there: it runs on a thread of its own, and the writer that found them takes
  // other entries meanwhile. Once it is done, they are free.
  void start_reclaiming(std::vector<std::size_t> entries);
  void reclaim_loop();

  // The sync of save `number`, of entry `index`, failed with `error`.
  void not_synced(std::uint64_t number, std::size_t index, platform::IoError error);

  // Waits for the sync of the entries of writers that died, then ends its thread.
  void stop_reclaimer(std::unique_lock<std::mutex>& lock);
  std::filesystem::path path_;
  platform::UniqueFd folder_;
  std::map<unsigned, JournalFile> files_;
  JournalBytes read_;            // what the last read of a journal file found, its buffer reused
  std::set<unsigned> unusable_;  // numbers whose name holds something else
  std::optional<unsigned> own_;  // the file this process claimed
  std::vector<OldSlot> old_slots_;
  std::set<std::size_t> held_;     // locked by this process
  std::vector<std::size_t> free_;  // held, their records ended
  // Held, their documents handed to the syncer and not yet on the disk.
  std::vector<SyncedSave> syncing_;
  std::uint64_t completed_ = 0;  // saves completed, the number of the next
  // Why the syncs of saves failed, by their numbers, until asked.
  std::map<std::uint64_t, platform::IoError> unsynced_;
  // Records being written by the recorder, and how each that was written went.
  std::deque<std::pair<std::size_t, std::string>> recording_;
  std::map<std::size_t, std::expected<void, platform::IoError>> recorded_;
  std::condition_variable changed_;      // the syncer's work and what it has done
  std::condition_variable to_record_;    // the recorder's work
  std::condition_variable recorded_cv_;  // what the recorder has done
  bool stopping_ = false;
  bool stopping_recorder_ = false;
  std::thread recorder_;
  pid_t recorder_process_ = 0;
  pid_t syncer_process_ = 0;
  pid_t process_ = ::getpid();        // whose entries `free_` and `syncing_` hold
  bool shrink_when_settled_ = false;  // the process is idle
  bool idle_work_ = false;            // saves were made since it last was
  std::thread syncer_;
  // Entries of writers that died, held until the sync that frees them is done, and its thread.
  std::vector<std::size_t> to_reclaim_;
  bool reclaiming_ = false;
  std::thread reclaimer_;
};

// The one ring of this process.
JournalRing& the_ring();

}  // namespace quirepdf::durable
