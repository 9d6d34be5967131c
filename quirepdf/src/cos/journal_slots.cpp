/*
 * Finds, reads and claims journal slot files in the configured folder, always naming them relative
 * to the folder's open descriptor rather than its path. `open` turns the path stored by
 * `set_journal_folder` into that descriptor; `slot_names` lists the names shaped "{n}.journal" in
 * numeric order; `open_slot` opens one and parses its first `kJournalSlotSize` bytes.
 * `unended_slots_of` keeps the slots whose record has not ended and names the given device and
 * inode. `claim` first reuses a listed slot it can lock, then creates the lowest unused number.
 */
#include "cos/journal_slots.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "platform/private_folder.hpp"
#include "platform/record_file.hpp"

namespace quirepdf::cos {
namespace {

constexpr std::string_view kSlotExtension = ".journal";
// Slots are as many as writers at work at once, and writers that died before their documents
// were opened again; past this many, updates go without a journal.
constexpr unsigned kMostSlots = 256;

// A function-local static, so `set_journal_folder` and `journal_folder` share one path that starts
// out empty.
std::filesystem::path& configured_folder() {
  static std::filesystem::path folder;
  return folder;
}

// The number of a slot's name, "{n}.journal"; nothing for another name.
std::optional<unsigned> slot_number(std::string_view name) {
  if (!name.ends_with(kSlotExtension)) return std::nullopt;
  name.remove_suffix(kSlotExtension.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // "7.journal" gives 7; "7x.journal" fails because parsing stops short of the end, and ".journal"
  // leaves an empty name.
  if (error != std::errc() || name.empty() || end != name.data() + name.size()) return std::nullopt;
  return number;
}

}  // namespace

void set_journal_folder(std::filesystem::path folder) { configured_folder() = std::move(folder); }

const std::filesystem::path& journal_folder() { return configured_folder(); }

std::expected<JournalFolder, platform::IoError> JournalFolder::open(bool create) {
  const std::filesystem::path& path = journal_folder();
  // An empty path means no folder was set, reported as NotFound rather than as a failed open.
  if (path.empty())
    return std::unexpected(
        platform::IoError(platform::IoErrorKind::NotFound, "no journal folder is set"));
  auto fd = platform::open_private_folder(path, create);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return JournalFolder(path, std::move(*fd));
}

std::vector<std::string> JournalFolder::slot_names() const {
  std::vector<std::string> names;
  // "." is opened again because `fdopendir` takes the descriptor over and `closedir` closes it,
  // which would otherwise close `fd_`; if this fails, the folder simply lists no slots.
  const int listed = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return names;
  DIR* folder = ::fdopendir(listed);
  if (folder == nullptr) {
    ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(folder))
    if (slot_number(entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(folder);
  // Sorting is by number, not text, so "10.journal" follows "2.journal"; every kept name parsed,
  // so the dereference has a value.
  std::ranges::sort(names, {}, [](const std::string& name) { return *slot_number(name); });
  return names;
}

std::optional<OpenSlot> JournalFolder::open_slot(const std::string& name) const {
  // O_NOFOLLOW refuses a symlink under a slot's name, O_NONBLOCK keeps the open from waiting on a
  // FIFO, and a missing slot is not created.
  platform::UniqueFd fd(
      ::openat(fd_.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || platform::not_own_record(info))
    return std::nullopt;
  OpenSlot slot{name, std::move(fd), std::nullopt};
  // This read takes no lock, so a writer may be changing the slot meanwhile; `claim` reads it
  // again after locking.
  slot.record = parse_journal_slot(platform::read_at(slot.fd.get(), 0, kJournalSlotSize));
  return slot;
}

std::vector<OpenSlot> JournalFolder::unended_slots_of(std::uint64_t device,
                                                      std::uint64_t inode) const {
  std::vector<OpenSlot> found;
  for (const std::string& name : slot_names()) {
    auto slot = open_slot(name);
    if (slot && slot->record && !slot->record->ended && slot->record->device == device &&
        slot->record->inode == inode)
      found.push_back(std::move(*slot));
  }
  return found;
}

std::expected<OpenSlot, platform::IoError> JournalFolder::claim() const {
  // Every listed number counts as taken, even slots that are held or unreadable, so a new name
  // never collides with one of them.
  std::vector<unsigned> taken;
  for (const std::string& name : slot_names()) {
    taken.push_back(*slot_number(name));
    auto slot = open_slot(name);
    // Held by a writer at work.
    if (!slot || ::flock(slot->fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Read again now that no writer can be changing it.
    slot->record = parse_journal_slot(platform::read_at(slot->fd.get(), 0, kJournalSlotSize));
    // A writer that died left it: kept for the next opener of its document.
    if (slot->record && !slot->record->ended) continue;
    return std::move(*slot);
  }
  // Numbers are tried from lowest up, skipping listed ones: with 0, 1 and 3 listed and all held, 2
  // is made; O_EXCL fails if another process made the name after the listing.
  for (unsigned number = 0; number < kMostSlots; ++number) {
    if (std::ranges::find(taken, number) != taken.end()) continue;
    const std::string name = fmt::format("{}{}", number, kSlotExtension);
    platform::UniqueFd fd(::openat(fd_.get(), name.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;  // made by another writer meanwhile
      return std::unexpected(platform::IoError::last_os_error());
    }
    // `fchmod` restores 0600 if the umask narrowed the mode; when it or the lock fails, the file
    // stays and the next number is tried.
    if (::fchmod(fd.get(), 0600) != 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // `made` tells the caller the name is new, so `sync_names` is needed before it counts as on
    // the disk.
    return OpenSlot{name, std::move(fd), std::nullopt, true};
  }
  return std::unexpected(
      platform::IoError(platform::IoErrorKind::Other, "every journal slot is taken"));
}

// fsync on the folder's descriptor makes its entries durable; a failure is ignored.
void JournalFolder::sync_names() const { (void)::fsync(fd_.get()); }

}  // namespace quirepdf::cos
