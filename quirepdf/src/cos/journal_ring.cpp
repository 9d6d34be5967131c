#include "cos/journal_ring.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cos/journal_file.hpp"
#include "platform/log.hpp"
#include "platform/private_folder.hpp"
#include "platform/record_file.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";
constexpr std::string_view kSlotExtension = ".journal";
// Entries a writer uses at once: the record begun for the next save while the documents of
// the saves before are still being synced, their records not yet ended.
constexpr std::size_t kEntriesAtWork = 16;
// Entries are as many as writers at work at once, each with the saves whose documents are
// being synced, and writers that died before their documents were opened again; past this
// many, updates go without a journal.
constexpr std::size_t kMostEntries = 1024;
// The most entries a writer holds before a new record waits for the sync under way.
constexpr std::size_t kMostHeld = 4 * kEntriesAtWork;
// Journal files are as many as writers at work at once.
constexpr unsigned kMostFiles = 256;
// The entries of a writer's own file that are laid out on the disk when it claims the file
// and kept when it shrinks.
constexpr std::size_t kLaidOutEntries = 2 * kEntriesAtWork;

// What an entry can be used for by a writer that got its lock.
enum class EntryUse { Free, AfterSync, Kept };

// `device` is the journal's own filesystem, the one that a sync of it puts on the disk.
EntryUse use_of(std::string_view bytes, std::uint64_t device) {
  const auto record = parse_journal_slot(bytes);
  if (!record || record->ended) return EntryUse::Free;
  // A whole update of a writer that died in this boot before its sync ended the record: its
  // bytes are in the system's cache, and `gather_entries` puts them on the disk with a sync of
  // the journal's filesystem (`syncfs`), which holds the document too. One of an earlier boot
  // may have lost them with the power; one on another filesystem waits for its document's
  // next opener.
  if (record->saved && !record->boot.empty() && record->boot == journal_boot() &&
      record->device == device)
    return EntryUse::AfterSync;
  return EntryUse::Kept;
}

// Whether `record` may name the file `inode`: a file system may come back under another
// device number, so the judge tells the very file.
bool names(const JournalRecord& record, std::uint64_t inode) {
  return !record.ended && record.inode == inode;
}

// The number of a journal file's name "updates-{n}.journal"; nothing for another name.
std::optional<unsigned> journal_file_number(std::string_view name) {
  constexpr std::string_view kPrefix = "updates-";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSlotExtension)) return std::nullopt;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSlotExtension.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc() || name.empty() || end != name.data() + name.size() ||
      number >= kMostFiles)
    return std::nullopt;
  return number;
}

// A slot file of the version before, "{n}.journal".
bool is_slot_name(std::string_view name) {
  if (!name.ends_with(kSlotExtension)) return false;
  name.remove_suffix(kSlotExtension.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  return error == std::errc() && !name.empty() && end == name.data() + name.size();
}

// A whole update whose record ends once its document's bytes are on the disk.
struct SyncedSave {
  std::size_t index;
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
class Ring {
 public:
  ~Ring() {
    std::unique_lock lock(mutex);
    stop_recorder(lock);
    settle(lock);
    stop_syncer(lock);
    stop_reclaimer(lock);
  }

  // Held for every call, and by the syncer whenever it is not syncing.
  std::mutex mutex;

  void reset(std::unique_lock<std::mutex>& lock, std::filesystem::path folder) {
    stop_recorder(lock);
    settle(lock);
    stop_syncer(lock);
    stop_reclaimer(lock);
    recorded_.clear();
    free_.clear();
    held_.clear();
    old_slots_.clear();
    files_.clear();  // their locks go with them
    own_.reset();
    folder_.reset();
    path_ = std::move(folder);
  }
  const std::filesystem::path& path() const { return path_; }

  std::vector<FoundJournal> unended_of(std::uint64_t inode) {
    std::vector<FoundJournal> found;
    if (!open(false)) return found;
    for (const auto& [number, file] : files_) {
      const std::string_view bytes = file.read_all(read_);
      for (std::size_t at = 0, index = 0; at < bytes.size(); at += kJournalSlotSize, ++index) {
        const std::string_view entry = bytes.substr(at, kJournalSlotSize);
        if ((own_ == number && held_.contains(index)) || !may_be_unended_slot_of(entry, inode))
          continue;
        auto record = parse_journal_slot(entry);
        if (record && names(*record, inode))
          found.push_back({std::move(*record), number, index, -1});
      }
    }
    for (const OldSlot& slot : old_slots_) {
      auto record = parse_journal_slot(platform::read_at(slot.fd.get(), 0, kJournalSlotSize));
      if (record && names(*record, inode))
        found.push_back({std::move(*record), 0, 0, slot.fd.get()});
    }
    return found;
  }

  std::optional<JournalRecord> take_found(FoundJournal& found, std::uint64_t inode) {
    const JournalFile* file = file_of(found);
    const bool taken = found.slot_fd >= 0 ? ::flock(found.slot_fd, LOCK_EX | LOCK_NB) == 0
                                          : file != nullptr && file->try_lock(found.index);
    if (!taken) return std::nullopt;
    auto record = parse_journal_slot(found.slot_fd >= 0
                                         ? platform::read_at(found.slot_fd, 0, kJournalSlotSize)
                                         : file->read_entry(found.index));
    if (!record || !names(*record, inode)) {
      let_go(found);
      return std::nullopt;
    }
    found.record = *record;
    return record;
  }

  void end_found(const FoundJournal& found) {
    if (found.slot_fd < 0) {
      const JournalFile* file = file_of(found);
      if (file != nullptr && !file->write_state(found.index, journal_ended_state()))
        LOG_WARN(kTarget, "could not mark a journal as ended: {}",
                 platform::IoError::last_os_error().text());
      let_go(found);
      return;
    }
    // A slot of the version before has nothing more to say: it goes.
    const auto slot = std::ranges::find(old_slots_, found.slot_fd,
                                        [](const OldSlot& old) { return old.fd.get(); });
    if (slot == old_slots_.end()) return;
    (void)::pwrite(slot->fd.get(), journal_ended_state().data(), journal_ended_state().size(),
                   static_cast<off_t>(journal_state_offset()));
    (void)::unlinkat(folder_.get(), slot->name.c_str(), 0);
    old_slots_.erase(slot);
  }

  void let_go(const FoundJournal& found) {
    if (found.slot_fd >= 0) {
      (void)::flock(found.slot_fd, LOCK_UN);
    } else if (const JournalFile* file = file_of(found)) {
      file->unlock(found.index);
    }
  }

  std::expected<std::size_t, platform::IoError> take(std::unique_lock<std::mutex>& lock) {
    adopt_after_fork();
    if (!open(true) || !claim_own_file())
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::NotFound, "no journal file can be used"));
    // While a slow sync runs, saves wait for it rather than spread over ever more entries.
    if (free_.empty() && held_.size() >= kMostHeld && !syncing_.empty())
      changed_.wait(lock, [this] { return !free_.empty() || syncing_.empty(); });
    if (free_.empty()) gather_entries();
    if (free_.empty())
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::Other, "every journal entry is taken"));
    const std::size_t index = free_.back();
    free_.pop_back();
    return index;
  }

  std::expected<void, platform::IoError> write_begun(std::size_t index,
                                                     const JournalRecord& record) {
    auto written = own_file().write_durably(index, journal_slot_bytes(record));
    if (!written) {
      // Whatever reached the entry speaks for no update.
      (void)own_file().write_state(index, journal_ended_state());
      free_.push_back(index);
    }
    return written;
  }

  void start_begun(std::size_t index, const JournalRecord& record) {
    recorded_.erase(index);
    // A child forked from a process with a recorder has none of its own: it writes at once.
    if (recorder_.joinable() && recorder_process_ != ::getpid()) {
      recorded_.insert_or_assign(index,
                                 own_file().write_durably(index, journal_slot_bytes(record)));
      return;
    }
    recording_.push_back({index, journal_slot_bytes(record)});
    if (!recorder_.joinable()) {
      recorder_process_ = ::getpid();
      recorder_ = std::thread([this] { record_loop(); });
    }
  }
  // Wakes the recorder for the records started; called without the lock.
  void wake_recorder() { to_record_.notify_one(); }

  std::expected<void, platform::IoError> wait_begun(std::unique_lock<std::mutex>& lock,
                                                    std::size_t index) {
    const auto queued = [&] {
      return std::ranges::any_of(recording_, [&](const auto& job) { return job.first == index; });
    };
    recorded_cv_.wait(lock, [&] { return recorded_.contains(index) || !queued(); });
    // Not known after the folder changed: the entry went with the folder before.
    if (!recorded_.contains(index) || !own_)
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::NotFound, "the journal folder changed"));
    auto result = std::move(recorded_.extract(index).mapped());
    if (!result) {
      // Whatever reached the entry speaks for no update.
      (void)own_file().write_state(index, journal_ended_state());
      free_.push_back(index);
    }
    return result;
  }

  void drop_begun(std::unique_lock<std::mutex>& lock, std::size_t index) {
    if (!wait_begun(lock, index)) return;
    (void)own_file().write_state(index, journal_ended_state());
    free_.push_back(index);
  }

  void complete(std::size_t index, const platform::File& document) {
    adopt_after_fork();
    idle_work_ = true;
    // Synced by the syncer while the caller goes on, with a descriptor of its own. A child
    // forked from a process with a syncer has none of its own: it syncs at once.
    platform::UniqueFd synced(::fcntl(document.fd(), F_DUPFD_CLOEXEC, 0));
    if (synced.valid() && (!syncer_.joinable() || syncer_process_ == ::getpid())) {
      (void)own_file().write_state(index, journal_saved_state());
      syncing_.push_back({index, std::move(synced)});
      if (!syncer_.joinable()) {
        syncer_process_ = ::getpid();
        syncer_ = std::thread([this] { sync_loop(); });
      }
      changed_.notify_all();
      return;
    }
    if (auto synced = document.sync_data(); !synced) {
      LOG_WARN(kTarget, "an update could not be synced; its journal stays: {}",
               synced.error().text());
      abandon(index);
      return;
    }
    (void)own_file().write_state(index, journal_ended_state());
    free_.push_back(index);
  }

  void abandon(std::size_t index) {
    held_.erase(index);
    own_file().unlock(index);
  }

  // Whether saves were made since the process was last idle.
  bool idle_work() const { return idle_work_; }
  // Whether a save's document is still on its way to the disk.
  bool syncing() const { return !syncing_.empty(); }

  // Returns once every document handed to the syncer so far is on the disk.
  void await_synced(std::unique_lock<std::mutex>& lock) {
    adopt_after_fork();
    changed_.wait(lock, [this] { return syncing_.empty(); });
  }

  // The process has nothing else to do: once its saves are synced, its file shrinks (by the
  // syncer when it still syncs, else now).
  void settle_when_idle() {
    idle_work_ = false;
    shrink_when_settled_ = true;
    if (syncing_.empty()) shrink_when_synced();
  }

  // Returns once every save is on the disk and the file has shrunk.
  void settle(std::unique_lock<std::mutex>& lock) {
    settle_when_idle();
    await_synced(lock);
    shrink_when_synced();
  }

 private:
  // In a child forked from this process, the entries the parent held are the parent's (their
  // locks belong to descriptions that both share): the child neither reuses the free ones nor
  // syncs the parent's saves, and takes entries of its own.
  void adopt_after_fork() {
    if (process_ == ::getpid()) return;
    process_ = ::getpid();
    free_.clear();
    syncing_.clear();
  }

  // Writes the records started by `start_begun`, one after another, each on the disk before
  // it counts as written.
  void record_loop() {
    std::unique_lock lock(mutex);
    while (true) {
      to_record_.wait(lock, [this] { return stopping_recorder_ || !recording_.empty(); });
      if (recording_.empty()) return;
      // Left in the queue while it is written, so that a waiter knows it is under way.
      const auto& [index, bytes] = recording_.front();
      const JournalFile& file = own_file();
      lock.unlock();
      auto written = file.write_durably(index, bytes);
      lock.lock();
      recorded_.insert_or_assign(index, std::move(written));
      recording_.pop_front();
      // Told once the lock is free, so that a waiter does not wake only to wait for it.
      lock.unlock();
      recorded_cv_.notify_all();
      lock.lock();
    }
  }

  // Waits for the records under way, then ends the thread that writes them.
  void stop_recorder(std::unique_lock<std::mutex>& lock) {
    if (!recorder_.joinable()) return;
    stopping_recorder_ = true;
    to_record_.notify_one();
    lock.unlock();
    recorder_.join();
    lock.lock();
    stopping_recorder_ = false;
  }

  void sync_loop() {
    std::unique_lock lock(mutex);
    while (true) {
      changed_.wait(lock, [this] { return stopping_ || !syncing_.empty(); });
      if (syncing_.empty()) return;
      // Only these documents' own bytes: a sync of their whole filesystem would wait for
      // whatever else is being written there.
      std::vector<int> batch;
      for (const SyncedSave& save : syncing_) batch.push_back(save.document.get());
      lock.unlock();
      for (const int document : batch)
        (void)::sync_file_range(document, 0, 0, SYNC_FILE_RANGE_WRITE);
      std::vector<std::optional<platform::IoError>> failures;
      for (const int document : batch)
        failures.push_back(::fdatasync(document) == 0
                               ? std::nullopt
                               : std::optional(platform::IoError::last_os_error()));
      lock.lock();
      for (std::size_t at = 0; at < batch.size(); ++at) {
        const std::size_t index = syncing_[at].index;
        if (failures[at]) {
          LOG_WARN(kTarget, "an update could not be synced; its journal stays: {}",
                   failures[at]->text());
          abandon(index);
        } else if (own_file().write_state(index, journal_ended_state())) {
          free_.push_back(index);
        } else {
          abandon(index);
        }
      }
      syncing_.erase(syncing_.begin(),
                     syncing_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
      if (syncing_.empty()) shrink_when_synced();
      changed_.notify_all();
    }
  }

  void shrink_when_synced() {
    if (!shrink_when_settled_ || !own_) return;
    shrink_when_settled_ = false;
    shrink_own_file();
  }

  // Once idle, the file keeps no free entries at its end beyond those laid out: openers read
  // less of it. An entry that another process holds, or whose record has not ended,
  // stays with all before it.
  void shrink_own_file() {
    const JournalFile& file = own_file();
    const std::string_view bytes = file.read_all(read_);
    const std::set<std::size_t> free(free_.begin(), free_.end());
    std::vector<std::size_t> locked;
    const std::size_t before = bytes.size() / kJournalSlotSize;
    std::size_t count = before;
    for (; count > kLaidOutEntries; --count) {
      const std::size_t index = count - 1;
      if (free.contains(index)) continue;
      const std::string_view seen = bytes.substr(index * kJournalSlotSize, kJournalSlotSize);
      if (held_.contains(index) || use_of(seen, file.device()) != EntryUse::Free ||
          !file.try_lock(index))
        break;
      locked.push_back(index);
      // Read again now that no other writer can be changing it.
      if (use_of(file.read_entry(index), file.device()) != EntryUse::Free) break;
    }
    if (count < before) file.cut_to(count);
    for (const std::size_t index : locked) file.unlock(index);
  }

  void stop_syncer(std::unique_lock<std::mutex>& lock) {
    if (!syncer_.joinable()) return;
    stopping_ = true;
    changed_.notify_all();
    lock.unlock();
    syncer_.join();
    lock.lock();
    stopping_ = false;
  }

  // Opens the folder, made when `create` is set, and the journal files that other writers
  // made since the last look: the folder is listed once, then only the next file's name is
  // looked up (files are numbered from 0 and never removed).
  bool open(bool create) {
    if (path_.empty()) return false;
    if (!folder_.valid()) {
      struct stat info {};
      if (!create && ::stat(path_.c_str(), &info) != 0) return false;
      auto folder = platform::open_private_folder(path_, create);
      if (!folder) {
        LOG_DEBUG(kTarget, "{}: no journal folder: {}", path_.string(), folder.error().text());
        return false;
      }
      folder_ = std::move(*folder);
      read_folder();
    }
    for (struct stat info{}; ::fstatat(folder_.get(), JournalFile::name_of(next_number()).c_str(),
                                       &info, AT_SYMLINK_NOFOLLOW) == 0;)
      if (!add_file(next_number())) break;
    return true;
  }

  // The lowest number that no known journal file has.
  unsigned next_number() const {
    unsigned number = 0;
    while (files_.contains(number) || unusable_.contains(number)) ++number;
    return number;
  }

  bool add_file(unsigned number) {
    auto file = JournalFile::open(folder_.get(), number, false);
    if (!file) {
      LOG_DEBUG(kTarget, "{}: {} cannot be used: {}", path_.string(), JournalFile::name_of(number),
                file.error().text());
      unusable_.insert(number);
      return false;
    }
    files_.emplace(number, std::move(*file));
    return true;
  }

  // A journal file of this process's own: one that no other writer has claimed, or a new one.
  bool claim_own_file() {
    if (own_) return true;
    for (unsigned number = 0; number < kMostFiles; ++number) {
      if (unusable_.contains(number)) continue;
      auto known = files_.find(number);
      if (known == files_.end()) {
        auto file = JournalFile::open(folder_.get(), number, true);
        if (!file) {
          unusable_.insert(number);
          continue;
        }
        known = files_.emplace(number, std::move(*file)).first;
      }
      if (known->second.try_claim()) {
        own_ = number;
        // Without it, records that grow the file cost a commit each: they still work.
        if (auto laid_out = known->second.lay_out(kLaidOutEntries); !laid_out)
          LOG_DEBUG(kTarget, "{}: entries not laid out: {}", path_.string(),
                    laid_out.error().text());
        return true;
      }
    }
    return false;
  }

  JournalFile& own_file() { return files_.at(*own_); }

  const JournalFile* file_of(const FoundJournal& found) const {
    const auto file = files_.find(found.file);
    return file == files_.end() ? nullptr : &file->second;
  }

  // The journal files, and slot files of the version before: those whose record has not ended
  // are kept open, those whose record ended and that nobody uses go.
  void read_folder() {
    const int listed = ::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* folder = ::fdopendir(listed);
    if (folder == nullptr) {
      ::close(listed);
      return;
    }
    std::vector<std::string> slot_names;
    std::vector<unsigned> numbers;
    while (const dirent* entry = ::readdir(folder)) {
      if (is_slot_name(entry->d_name)) slot_names.emplace_back(entry->d_name);
      if (const auto number = journal_file_number(entry->d_name)) numbers.push_back(*number);
    }
    ::closedir(folder);
    for (const unsigned number : numbers) (void)add_file(number);
    for (std::string& name : slot_names) {
      platform::UniqueFd fd(::openat(folder_.get(), name.c_str(),
                                     O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      struct stat info {};
      if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || platform::not_own_record(info)) continue;
      const auto record = parse_journal_slot(platform::read_at(fd.get(), 0, kJournalSlotSize));
      if (record && !record->ended) {
        old_slots_.push_back({std::move(name), std::move(fd)});
      } else if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        (void)::unlinkat(folder_.get(), name.c_str(), 0);
      }
    }
  }

  // Takes the entries that no other writer holds and that are free, or free after one sync.
  void gather_entries() {
    JournalFile& file = own_file();
    const std::string_view bytes = file.read_all(read_);
    std::vector<std::size_t> after_sync;
    for (std::size_t index = 0; index < kMostEntries && free_.empty(); ++index) {
      if (held_.contains(index)) continue;
      const std::size_t at = index * kJournalSlotSize;
      const std::string_view seen = at < bytes.size() ? bytes.substr(at, kJournalSlotSize) : "";
      if (use_of(seen, file.device()) == EntryUse::Kept || !file.try_lock(index)) continue;
      // Read again now that no other writer can be changing it.
      const EntryUse use = use_of(file.read_entry(index), file.device());
      if (use == EntryUse::Kept) {
        file.unlock(index);
        continue;
      }
      held_.insert(index);
      (use == EntryUse::Free ? free_ : after_sync).push_back(index);
    }
    // The lowest first, so that the file grows only when every entry before is in use.
    std::ranges::sort(free_, std::greater{});
    if (!after_sync.empty()) start_reclaiming(std::move(after_sync));
  }

  // Writers that died left whole updates waiting for a sync. Their documents cannot be opened
  // by their inodes, so it is one sync of the filesystem, which waits for whatever else is
  // being written there: it runs on a thread of its own, and the writer that found them takes
  // other entries meanwhile. Once it is done, they are free.
  void start_reclaiming(std::vector<std::size_t> entries) {
    std::ranges::move(entries, std::back_inserter(to_reclaim_));
    if (reclaiming_) return;
    // A thread that finished its work needs the lock no more.
    if (reclaimer_.joinable()) reclaimer_.join();
    reclaiming_ = true;
    reclaimer_ = std::thread([this] { reclaim_loop(); });
  }

  void reclaim_loop() {
    std::unique_lock lock(mutex);
    while (!to_reclaim_.empty()) {
      const std::vector<std::size_t> batch = std::exchange(to_reclaim_, {});
      const int folder = folder_.get();
      lock.unlock();
      const bool synced = ::syncfs(folder) == 0;
      lock.lock();
      for (const std::size_t index : batch) {
        if (synced && own_file().write_state(index, journal_ended_state())) {
          free_.push_back(index);
        } else {
          abandon(index);
        }
      }
      std::ranges::sort(free_, std::greater{});
      changed_.notify_all();
    }
    reclaiming_ = false;
  }

  // Waits for the sync of the entries of writers that died, then ends its thread.
  void stop_reclaimer(std::unique_lock<std::mutex>& lock) {
    if (!reclaimer_.joinable()) return;
    lock.unlock();
    reclaimer_.join();
    lock.lock();
  }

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

Ring& ring() {
  static Ring the_ring;
  // A fork never happens while a thread of the ring holds its lock, which the child could
  // then never take.
  [[maybe_unused]] static const int forks_between_calls =
      ::pthread_atfork([] { the_ring.mutex.lock(); }, [] { the_ring.mutex.unlock(); },
                       [] { the_ring.mutex.unlock(); });
  return the_ring;
}

}  // namespace

void set_journal_folder(std::filesystem::path folder) {
  std::unique_lock lock(ring().mutex);
  ring().reset(lock, std::move(folder));
}

const std::filesystem::path& journal_folder() {
  std::scoped_lock lock(ring().mutex);
  return ring().path();
}

std::vector<FoundJournal> unended_journals_of(std::uint64_t inode) {
  std::scoped_lock lock(ring().mutex);
  return ring().unended_of(inode);
}

std::optional<JournalRecord> take_found_journal(FoundJournal& found, std::uint64_t inode) {
  std::scoped_lock lock(ring().mutex);
  return ring().take_found(found, inode);
}

void end_found_journal(const FoundJournal& found) {
  std::scoped_lock lock(ring().mutex);
  ring().end_found(found);
}

void let_go_found_journal(const FoundJournal& found) {
  std::scoped_lock lock(ring().mutex);
  ring().let_go(found);
}

std::expected<std::size_t, platform::IoError> take_journal_entry() {
  std::unique_lock lock(ring().mutex);
  return ring().take(lock);
}

std::expected<void, platform::IoError> write_begun_journal(std::size_t index,
                                                           const JournalRecord& record) {
  std::scoped_lock lock(ring().mutex);
  return ring().write_begun(index, record);
}

void start_begun_journal(std::size_t index, const JournalRecord& record) {
  {
    std::scoped_lock lock(ring().mutex);
    ring().start_begun(index, record);
  }
  ring().wake_recorder();
}

std::expected<void, platform::IoError> wait_begun_journal(std::size_t index) {
  std::unique_lock lock(ring().mutex);
  return ring().wait_begun(lock, index);
}

void drop_begun_journal(std::size_t index) {
  std::unique_lock lock(ring().mutex);
  ring().drop_begun(lock, index);
}

void complete_journal(std::size_t index, const platform::File& document) {
  std::scoped_lock lock(ring().mutex);
  ring().complete(index, document);
}

void abandon_journal(std::size_t index) {
  std::scoped_lock lock(ring().mutex);
  ring().abandon(index);
}

bool journal_idle_work() {
  std::scoped_lock lock(ring().mutex);
  return ring().idle_work();
}

bool saves_syncing() {
  std::scoped_lock lock(ring().mutex);
  return ring().syncing();
}

void await_synced_saves() {
  std::unique_lock lock(ring().mutex);
  ring().await_synced(lock);
}

void settle_journal() {
  std::unique_lock lock(ring().mutex);
  ring().settle(lock);
}

void start_journal_sync() {
  std::scoped_lock lock(ring().mutex);
  ring().settle_when_idle();
}

}  // namespace quirepdf::cos
