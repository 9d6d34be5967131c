/*
 * Journals an in-place append to a document and takes back appends cut short. begin refuses while
 * an unended slot for the same device and inode still calls for Cut or Leave. Otherwise it claims
 * a slot, writes and syncs a record of the length before the update, the device, inode, opening
 * bytes and host, and returns an UpdateJournal holding the slot's descriptor. end syncs the
 * document, then marks the slot ended. recover_interrupted_update takes a write lock on the
 * document, judges each unended slot of it under an exclusive flock, truncates for Cut, and marks
 * a slot ended only after the document's data is synced.
 */
#include "cos/update_journal.hpp"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cos/journal_judge.hpp"
#include "cos/journal_slots.hpp"
#include "cos/save.hpp"
#include "platform/file_lock.hpp"
#include "platform/log.hpp"
#include "platform/record_file.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";

// Turns the state of the journal slot open at `fd` to ended, in place.
void mark_ended(int fd) {
  // Only the state field is rewritten; a failure is just logged, the slot stays unended and is
  // judged again at the next open.
  const std::string_view ended = journal_ended_state();
  if (::pwrite(fd, ended.data(), ended.size(), static_cast<off_t>(journal_state_offset())) !=
      static_cast<ssize_t>(ended.size()))
    LOG_WARN(kTarget, "could not mark a journal as ended: {}",
             platform::IoError::last_os_error().text());
}

// judge_journal sees the document as opened: its identity, size, writability and reads through the
// same descriptor.
JournaledDocument journaled(const platform::File& document, const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size), document.writable(),
          [fd = document.fd()](std::uint64_t offset, std::size_t count) {
            return platform::read_at(fd, offset, count);
          }};
}

// The verdict on `slot`'s journal for `document`, once the slot is locked and read again;
// nothing when a writer holds the slot or its record ended or names another file meanwhile.
std::optional<JournalVerdict> judge_locked_slot(OpenSlot& slot, const platform::File& document) {
  // Non-blocking: a slot whose writer still holds its lock fails at once and gives no verdict.
  if (::flock(slot.fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  struct stat info {};
  if (::fstat(document.fd(), &info) != 0) return std::nullopt;
  // Read again after locking, since the record may have changed between listing the slot and
  // taking its lock.
  slot.record = parse_journal_slot(platform::read_at(slot.fd.get(), 0, kJournalSlotSize));
  if (!slot.record || slot.record->ended ||
      slot.record->device != static_cast<std::uint64_t>(info.st_dev) ||
      slot.record->inode != static_cast<std::uint64_t>(info.st_ino))
    return std::nullopt;
  return judge_journal(*slot.record, journal_host(), journaled(document, info));
}

}  // namespace

std::expected<std::optional<UpdateJournal>, platform::IoError> UpdateJournal::begin(
    const std::filesystem::path& document_path, const platform::File& file, std::uint64_t length,
    std::string_view opening) {
  // A file open for reading only refuses the append; there is nothing to take back.
  if (!file.writable() || opening.empty()) return std::nullopt;
  const std::string shown = display_path(document_path);
  auto folder = JournalFolder::open(true);
  if (!folder) {
    LOG_DEBUG(kTarget, "{}: this update goes without a journal: {}", shown, folder.error().text());
    return std::nullopt;
  }
  struct stat document {};
  // Without the document's identity no record can be written; the update goes on unjournaled.
  if (::fstat(file.fd(), &document) != 0) return std::nullopt;
  for (OpenSlot& slot : folder->unended_slots_of(document.st_dev, document.st_ino)) {
    const auto verdict = judge_locked_slot(slot, file);
    // A Cut or Leave verdict blocks the update; Retire means the old journal speaks for nothing,
    // and a new slot is claimed anyway.
    if (verdict && verdict->action != JournalAction::Retire)
      return std::unexpected(platform::IoError(
          platform::IoErrorKind::AlreadyExists,
          "an earlier update of this document was cut short and has not been taken back yet "
          "(" +
              std::string(verdict->reason) + "): open it again to take it back"));
  }

  auto slot = folder->claim();
  if (!slot) {
    LOG_WARN(kTarget, "{}: this update goes without a journal: {}", shown, slot.error().text());
    return std::nullopt;
  }
  // `length` is the document's length before the update; substr copes with an opening shorter than
  // kOpeningSize.
  const JournalRecord record{false,
                             length,
                             static_cast<std::uint64_t>(document.st_dev),
                             static_cast<std::uint64_t>(document.st_ino),
                             std::string(opening.substr(0, kOpeningSize)),
                             journal_host()};
  const std::string bytes = journal_slot_bytes(record);
  // Written in place over a record that ended: the slot keeps its length, so only its bytes
  // need to reach the disk, unless its name is new.
  const ssize_t written = ::pwrite(slot->fd.get(), bytes.data(), bytes.size(), 0);
  // A newly made slot needs fsync for its metadata too; a reused one needs only fdatasync.
  if (written != static_cast<ssize_t>(bytes.size()) ||
      (slot->made ? ::fsync(slot->fd.get()) : ::fdatasync(slot->fd.get())) != 0) {
    // A short write has no OS error to show, so it gets its own text.
    LOG_WARN(kTarget, "{}: this update goes without a journal: {}", shown,
             written >= 0 && written != static_cast<ssize_t>(bytes.size())
                 ? "the journal could not be written whole"
                 : platform::IoError::last_os_error().text());
    // A record that may be half on disk is marked ended, so no later opener cuts by it.
    mark_ended(slot->fd.get());
    return std::nullopt;
  }
  // The new slot's name reaches the disk before the update's first byte is written.
  if (slot->made) folder->sync_names();
  return UpdateJournal(std::move(slot->fd));
}

void UpdateJournal::end(const platform::File& document) && {
  // Nothing to end for a journal already ended or moved from.
  if (!slot_.valid()) return;
  // If the document is not on disk, the journal stays unended so the next opener judges it; the
  // slot is released either way.
  if (auto synced = document.sync_data(); !synced) {
    LOG_WARN(kTarget, "an update could not be synced; its journal stays: {}",
             synced.error().text());
  } else {
    mark_ended(slot_.get());
  }
  slot_.reset();
}

void recover_interrupted_update(const std::filesystem::path& document_path,
                                platform::File& document) {
  auto folder = JournalFolder::open(false);
  if (!folder) return;
  struct stat info {};
  if (::fstat(document.fd(), &info) != 0) return;
  std::vector<OpenSlot> slots = folder->unended_slots_of(info.st_dev, info.st_ino);
  // No unended slot for this file: nothing to recover.
  if (slots.empty()) return;
  const std::string shown = display_path(document_path);
  // Held by a writer at work, or by a reader: what the journal speaks for is decided later.
  auto lock = platform::WriteLock::try_take(document.fd());
  // Another process holds the document; its slots are left for a later open.
  if (!lock) {
    LOG_INFO(kTarget,
             "{}: an update of it has not ended, and the file is locked ({}); left as it is", shown,
             lock.error().text());
    return;
  }
  for (OpenSlot& slot : slots) {
    const auto verdict = judge_locked_slot(slot, document);
    if (!verdict) continue;
    if (verdict->action == JournalAction::Leave) {
      LOG_WARN(kTarget, "{}: an update was cut short, and is left as it is: {}", shown,
               verdict->reason);
      continue;
    }
    // The size before cutting is used only in the log: 1200 bytes cut back to 1000 logs 200.
    const auto size = document.size().value_or(0);
    if (verdict->action == JournalAction::Cut) {
      // A failed cut leaves the slot unended, so the next open tries again.
      if (auto cut = document.set_len(slot.record->length); !cut) {
        LOG_WARN(kTarget, "{}: could not take back an update that was cut short: {}", shown,
                 cut.error().text());
        continue;
      }
      LOG_WARN(kTarget, "{}: took back an update that was cut short ({} bytes)", shown,
               size - slot.record->length);
    } else {
      LOG_WARN(kTarget,
               "{}: the journal of an update that did not end is retired, the document "
               "left as it is: {}",
               shown, verdict->reason);
    }
    // What the document now holds reaches the disk before its journal ends.
    if (auto synced = document.sync_data(); !synced) {
      LOG_WARN(kTarget, "{}: could not sync it; its journal stays: {}", shown,
               synced.error().text());
      // Unsynced, the slot stays unended and is judged again later.
      continue;
    }
    mark_ended(slot.fd.get());
  }
}

}  // namespace quirepdf::cos
