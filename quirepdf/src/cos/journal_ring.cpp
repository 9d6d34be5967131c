#include "cos/journal_ring.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <mutex>
#include <set>

#include "cos/journal_file.hpp"
#include "platform/log.hpp"
#include "platform/private_folder.hpp"
#include "platform/record_file.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";
constexpr const char* kFileName = "updates.journal";
constexpr std::string_view kSlotExtension = ".journal";
// Saves whose bytes wait for one sync of their filesystem: one sync for this many documents.
constexpr std::size_t kSavesPerSync = 16;
// Entries are as many as writers at work at once, each with the saves that wait for its next
// sync, and writers that died before their documents were opened again; past this many,
// updates go without a journal.
constexpr std::size_t kMostEntries = 1024;

// What an entry can be used for by a writer that got its lock.
enum class EntryUse { Free, AfterSync, Kept };

EntryUse use_of(std::string_view bytes) {
  const auto record = parse_journal_slot(bytes);
  if (!record || record->ended) return EntryUse::Free;
  // A whole update of a writer that died in this boot: its bytes are in the system's cache,
  // on the disk after one sync. One of an earlier boot may have lost them with the power.
  if (record->saved && !record->boot.empty() && record->boot == journal_boot())
    return EntryUse::AfterSync;
  return EntryUse::Kept;
}

bool names(const JournalRecord& record, std::uint64_t device, std::uint64_t inode) {
  return !record.ended && record.device == device && record.inode == inode;
}

// A slot file of the version before: its number, or nothing for another name.
bool is_slot_name(std::string_view name) {
  if (!name.ends_with(kSlotExtension)) return false;
  name.remove_suffix(kSlotExtension.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  return error == std::errc() && !name.empty() && end == name.data() + name.size();
}

struct OldSlot {
  std::string name;
  platform::UniqueFd fd;
};

class Ring {
 public:
  ~Ring() { settle(false); }

  void reset(std::filesystem::path folder) {
    settle(true);
    waiting_.clear();
    free_.clear();
    held_.clear();
    old_slots_.clear();
    file_.reset();  // its locks go with it
    folder_.reset();
    path_ = std::move(folder);
  }
  const std::filesystem::path& path() const { return path_; }

  std::vector<FoundJournal> unended_of(std::uint64_t device, std::uint64_t inode) {
    std::vector<FoundJournal> found;
    if (!open(false)) return found;
    if (file_) {
      const std::string bytes = file_->read_all();
      for (std::size_t at = 0, index = 0; at < bytes.size(); at += kJournalSlotSize, ++index) {
        const std::string_view entry = std::string_view(bytes).substr(at, kJournalSlotSize);
        if (held_.contains(index) || !may_be_unended_slot(entry)) continue;
        auto record = parse_journal_slot(entry);
        if (record && names(*record, device, inode))
          found.push_back({std::move(*record), index, -1});
      }
    }
    for (const OldSlot& slot : old_slots_) {
      auto record = parse_journal_slot(platform::read_at(slot.fd.get(), 0, kJournalSlotSize));
      if (record && names(*record, device, inode))
        found.push_back({std::move(*record), 0, slot.fd.get()});
    }
    return found;
  }

  std::optional<JournalRecord> take_found(FoundJournal& found, std::uint64_t device,
                                          std::uint64_t inode) {
    const bool taken = found.slot_fd >= 0 ? ::flock(found.slot_fd, LOCK_EX | LOCK_NB) == 0
                                          : file_ && file_->try_lock(found.index);
    if (!taken) return std::nullopt;
    auto record = parse_journal_slot(found.slot_fd >= 0 ? platform::read_at(found.slot_fd, 0,
                                                                            kJournalSlotSize)
                                                        : file_->read_entry(found.index));
    if (!record || !names(*record, device, inode)) {
      let_go(found);
      return std::nullopt;
    }
    found.record = *record;
    return record;
  }

  void end_found(const FoundJournal& found) {
    if (found.slot_fd < 0) {
      if (file_ && !file_->write_state(found.index, journal_ended_state()))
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
    } else if (file_) {
      file_->unlock(found.index);
    }
  }

  std::expected<std::size_t, platform::IoError> take() {
    if (!open(true) || !file_)
      return std::unexpected(platform::IoError(platform::IoErrorKind::NotFound,
                                               "the journal file cannot be used"));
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
    auto written = file_->write_durably(index, journal_slot_bytes(record));
    if (!written) {
      // Whatever reached the entry speaks for no update.
      (void)file_->write_state(index, journal_ended_state());
      free_.push_back(index);
    }
    return written;
  }

  void complete(std::size_t index, const platform::File& document) {
    struct stat info {};
    if (::fstat(document.fd(), &info) == 0 &&
        static_cast<std::uint64_t>(info.st_dev) == file_->device()) {
      (void)file_->write_state(index, journal_saved_state());
      waiting_.push_back(index);
      if (waiting_.size() >= kSavesPerSync) settle(true);
      return;
    }
    if (auto synced = document.sync_data(); !synced) {
      LOG_WARN(kTarget, "an update could not be synced; its journal stays: {}",
               synced.error().text());
      abandon(index);
      return;
    }
    (void)file_->write_state(index, journal_ended_state());
    free_.push_back(index);
  }

  void abandon(std::size_t index) {
    held_.erase(index);
    file_->unlock(index);
  }

  bool waiting() const { return !waiting_.empty(); }

  void settle(bool speak) {
    if (waiting_.empty() || !folder_.valid()) return;
    if (::syncfs(folder_.get()) != 0) {
      if (speak)
        LOG_WARN(kTarget, "updates could not be synced; their journals stay: {}",
                 platform::IoError::last_os_error().text());
      for (const std::size_t index : waiting_) abandon(index);
      waiting_.clear();
      return;
    }
    for (const std::size_t index : waiting_) {
      (void)file_->write_state(index, journal_ended_state());
      free_.push_back(index);
    }
    waiting_.clear();
  }

 private:
  // Opens the folder and the journal file, made when `create` is set. Without either, each
  // call looks for them by name, so that another writer's journal is found once it is there.
  bool open(bool create) {
    if (file_) return true;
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
      read_old_slots();
    }
    struct stat info {};
    if (!create && ::fstatat(folder_.get(), kFileName, &info, AT_SYMLINK_NOFOLLOW) != 0)
      return true;
    auto file = JournalFile::open(folder_.get(), create);
    if (!file) {
      LOG_DEBUG(kTarget, "{}: the journal file cannot be used: {}", path_.string(),
                file.error().text());
      return true;
    }
    file_.emplace(std::move(*file));
    return true;
  }

  // Slot files of the version before: those whose record has not ended are kept open, those
  // whose record ended and that nobody uses go.
  void read_old_slots() {
    const int listed = ::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* folder = ::fdopendir(listed);
    if (folder == nullptr) {
      ::close(listed);
      return;
    }
    std::vector<std::string> slot_names;
    while (const dirent* entry = ::readdir(folder))
      if (is_slot_name(entry->d_name)) slot_names.emplace_back(entry->d_name);
    ::closedir(folder);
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
    const std::string bytes = file_->read_all();
    std::vector<std::size_t> after_sync;
    for (std::size_t index = 0; index < kMostEntries && free_.empty(); ++index) {
      if (held_.contains(index)) continue;
      const std::size_t at = index * kJournalSlotSize;
      const std::string_view seen =
          at < bytes.size() ? std::string_view(bytes).substr(at, kJournalSlotSize) : "";
      if (use_of(seen) == EntryUse::Kept || !file_->try_lock(index)) continue;
      // Read again now that no other writer can be changing it.
      const EntryUse use = use_of(file_->read_entry(index));
      if (use == EntryUse::Kept) {
        file_->unlock(index);
        continue;
      }
      held_.insert(index);
      (use == EntryUse::Free ? free_ : after_sync).push_back(index);
    }
    // The lowest first, so that the file grows only when every entry before is in use.
    std::ranges::sort(free_, std::greater{});
    if (after_sync.empty()) return;
    // Writers that died left whole updates waiting: one sync puts them on the disk.
    if (::syncfs(folder_.get()) != 0) {
      for (const std::size_t index : after_sync) abandon(index);
      return;
    }
    for (const std::size_t index : after_sync) {
      (void)file_->write_state(index, journal_ended_state());
      free_.push_back(index);
    }
    std::ranges::sort(free_, std::greater{});
  }

  std::filesystem::path path_;
  platform::UniqueFd folder_;
  std::optional<JournalFile> file_;
  std::vector<OldSlot> old_slots_;
  std::set<std::size_t> held_;       // locked by this process
  std::vector<std::size_t> free_;     // held, their records ended
  std::vector<std::size_t> waiting_;  // held, their updates waiting for the next sync
};

std::mutex& ring_mutex() {
  static std::mutex mutex;
  return mutex;
}

Ring& ring() {
  static Ring the_ring;
  return the_ring;
}

}  // namespace

void set_journal_folder(std::filesystem::path folder) {
  std::scoped_lock lock(ring_mutex());
  ring().reset(std::move(folder));
}

const std::filesystem::path& journal_folder() {
  std::scoped_lock lock(ring_mutex());
  return ring().path();
}

std::vector<FoundJournal> unended_journals_of(std::uint64_t device, std::uint64_t inode) {
  std::scoped_lock lock(ring_mutex());
  return ring().unended_of(device, inode);
}

std::optional<JournalRecord> take_found_journal(FoundJournal& found, std::uint64_t device,
                                                std::uint64_t inode) {
  std::scoped_lock lock(ring_mutex());
  return ring().take_found(found, device, inode);
}

void end_found_journal(const FoundJournal& found) {
  std::scoped_lock lock(ring_mutex());
  ring().end_found(found);
}

void let_go_found_journal(const FoundJournal& found) {
  std::scoped_lock lock(ring_mutex());
  ring().let_go(found);
}

std::expected<std::size_t, platform::IoError> take_journal_entry() {
  std::scoped_lock lock(ring_mutex());
  return ring().take();
}

std::expected<void, platform::IoError> write_begun_journal(std::size_t index,
                                                           const JournalRecord& record) {
  std::scoped_lock lock(ring_mutex());
  return ring().write_begun(index, record);
}

void complete_journal(std::size_t index, const platform::File& document) {
  std::scoped_lock lock(ring_mutex());
  ring().complete(index, document);
}

void abandon_journal(std::size_t index) {
  std::scoped_lock lock(ring_mutex());
  ring().abandon(index);
}

bool journal_syncs_pending() {
  std::scoped_lock lock(ring_mutex());
  return ring().waiting();
}

void settle_journal() {
  std::scoped_lock lock(ring_mutex());
  ring().settle(true);
}

}  // namespace quirepdf::cos
