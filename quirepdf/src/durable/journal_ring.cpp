// The ring: this process's entries of the journal files in the journal folder, the files it
// opens and claims, the entries it takes for new records, and the records it finds for openers.
// Also the calls that reach these; the recorder's, the syncer's and the shrinking's calls are
// in their own files.
#include "durable/journal_ring.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>

#include "durable/journal_ring_parts.hpp"
#include "platform/log.hpp"
#include "platform/private_folder.hpp"
#include "platform/record_file.hpp"

namespace quirepdf::durable {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";
constexpr std::string_view kSlotExtension = ".journal";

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

}  // namespace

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

JournalRing::~JournalRing() {
  std::unique_lock lock(mutex);
  stop_recorder(lock);
  settle(lock);
  stop_syncer(lock);
  stop_reclaimer(lock);
}

void JournalRing::reset(std::unique_lock<std::mutex>& lock, std::filesystem::path folder) {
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

std::vector<FoundJournal> JournalRing::unended_of(std::uint64_t inode) {
  std::vector<FoundJournal> found;
  if (!open(false)) return found;
  for (const auto& [number, file] : files_) {
    const std::string_view bytes = file.read_all(read_);
    for (std::size_t at = 0, index = 0; at < bytes.size(); at += kJournalSlotSize, ++index) {
      const std::string_view entry = bytes.substr(at, kJournalSlotSize);
      if ((own_ == number && held_.contains(index)) || !may_be_unended_slot_of(entry, inode))
        continue;
      auto record = parse_journal_slot(entry);
      if (record && names(*record, inode)) found.push_back({std::move(*record), number, index, -1});
    }
  }
  for (const OldSlot& slot : old_slots_) {
    auto record = parse_journal_slot(platform::read_at(slot.fd.get(), 0, kJournalSlotSize));
    if (record && names(*record, inode)) found.push_back({std::move(*record), 0, 0, slot.fd.get()});
  }
  return found;
}

std::optional<JournalRecord> JournalRing::take_found(FoundJournal& found, std::uint64_t inode) {
  const JournalFile* file = file_of(found);
  const bool taken = found.slot_fd >= 0 ? ::flock(found.slot_fd, LOCK_EX | LOCK_NB) == 0
                                        : file != nullptr && file->try_lock(found.index);
  if (!taken) return std::nullopt;
  auto record =
      parse_journal_slot(found.slot_fd >= 0 ? platform::read_at(found.slot_fd, 0, kJournalSlotSize)
                                            : file->read_entry(found.index));
  if (!record || !names(*record, inode)) {
    let_go(found);
    return std::nullopt;
  }
  found.record = *record;
  return record;
}

void JournalRing::end_found(const FoundJournal& found) {
  if (found.slot_fd < 0) {
    const JournalFile* file = file_of(found);
    if (file != nullptr && !file->write_state(found.index, journal_ended_state()))
      LOG_WARN(kTarget, "could not mark a journal as ended: {}",
               platform::IoError::last_os_error().text());
    let_go(found);
    return;
  }
  // A slot of the version before has nothing more to say: it goes.
  const auto slot =
      std::ranges::find(old_slots_, found.slot_fd, [](const OldSlot& old) { return old.fd.get(); });
  if (slot == old_slots_.end()) return;
  (void)::pwrite(slot->fd.get(), journal_ended_state().data(), journal_ended_state().size(),
                 static_cast<off_t>(journal_state_offset()));
  (void)::unlinkat(folder_.get(), slot->name.c_str(), 0);
  old_slots_.erase(slot);
}

void JournalRing::let_go(const FoundJournal& found) {
  if (found.slot_fd >= 0) {
    (void)::flock(found.slot_fd, LOCK_UN);
  } else if (const JournalFile* file = file_of(found)) {
    file->unlock(found.index);
  }
}

std::expected<std::size_t, platform::IoError> JournalRing::take(
    std::unique_lock<std::mutex>& lock) {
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

void JournalRing::adopt_after_fork() {
  if (process_ == ::getpid()) return;
  process_ = ::getpid();
  free_.clear();
  syncing_.clear();
}

bool JournalRing::open(bool create) {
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

unsigned JournalRing::next_number() const {
  unsigned number = 0;
  while (files_.contains(number) || unusable_.contains(number)) ++number;
  return number;
}

bool JournalRing::add_file(unsigned number) {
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

bool JournalRing::claim_own_file() {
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
        LOG_DEBUG(kTarget, "{}: entries not laid out: {}", path_.string(), laid_out.error().text());
      return true;
    }
  }
  return false;
}

const JournalFile* JournalRing::file_of(const FoundJournal& found) const {
  const auto file = files_.find(found.file);
  return file == files_.end() ? nullptr : &file->second;
}

void JournalRing::read_folder() {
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

void JournalRing::gather_entries() {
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

JournalRing& the_ring() {
  static JournalRing ring;
  // A fork never happens while a thread of the ring holds its lock, which the child could
  // then never take.
  [[maybe_unused]] static const int forks_between_calls = ::pthread_atfork(
      [] { ring.mutex.lock(); }, [] { ring.mutex.unlock(); }, [] { ring.mutex.unlock(); });
  return ring;
}

void set_journal_folder(std::filesystem::path folder) {
  std::unique_lock lock(the_ring().mutex);
  the_ring().reset(lock, std::move(folder));
}

const std::filesystem::path& journal_folder() {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().path();
}

std::vector<FoundJournal> unended_journals_of(std::uint64_t inode) {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().unended_of(inode);
}

std::optional<JournalRecord> take_found_journal(FoundJournal& found, std::uint64_t inode) {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().take_found(found, inode);
}

void end_found_journal(const FoundJournal& found) {
  std::scoped_lock lock(the_ring().mutex);
  the_ring().end_found(found);
}

void let_go_found_journal(const FoundJournal& found) {
  std::scoped_lock lock(the_ring().mutex);
  the_ring().let_go(found);
}

std::expected<std::size_t, platform::IoError> take_journal_entry() {
  std::unique_lock lock(the_ring().mutex);
  return the_ring().take(lock);
}

}  // namespace quirepdf::durable
