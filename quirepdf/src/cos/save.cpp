#include "cos/save.hpp"
#include "cos/whole_writes.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>

#include "buffered_reader.hpp"
#include "buffered_writer.hpp"
#include "durable/document_lock.hpp"
#include "cos/journaled_append.hpp"
#include "cos/write_changes.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"
#include "platform/request_memory.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::doc";

// How one update is appended: the label under which the file is taken, the context of a
// failure of the changes, whether the separator goes first, and whether the file is the user's
// document itself rather than our own copy of it.
struct AppendPlan {
  const char* label;
  const char* changes_context;
  bool write_separator;
  bool in_place;
  const AfterAppend* after_append = nullptr;  // in place only
};

// Writes the separator and the update through `target`, positioned at the file's end.
platform::Result<void> write_update(Document& document, ReadWriteSeek& target,
                                    std::string_view separator, const AppendPlan& plan) {
  platform::Result<void> written;
  BufferedWriter writer(target);
  if (plan.write_separator) {
    if (auto separated = writer.write(separator); !separated)
      written = platform::fail(std::move(separated.error()), "write_all(separator)");
  }
  if (written) {
    if (auto changes = write_changes(document, writer); !changes)
      written = platform::fail(std::move(changes.error()), plan.changes_context);
  }
  if (auto flushed = writer.flush(); !flushed)
    written = platform::fail(std::move(flushed.error()), "buf_writer.flush()");
  return written;
}

// The next save of `document` appends to its file as this one left it, read under the lock.
void note_file_left(Document& document, durable::LockedDocument& locked,
                    const platform::File& file) {
  document.set_file_state(locked.refresh(file) ? std::optional(locked.state()) : std::nullopt);
}

// Writes the separator and the update behind the file's end; on failure cuts the file back to
// its old length, so that a failed save leaves it as it was. In place, a journal covers the
// append, so that one cut short by the process's death is taken back by the next opener.
platform::Result<void> append_update(Document& document, std::string_view separator,
                                     const AppendPlan& plan) {
  // A request that went over its memory may have read less than the document holds.
  if (platform::request_memory_exceeded()) return platform::fail(platform::request_memory_error());
  TakenFile file(document.file(), plan.label);
  // The one writer of the file, by whatever name it was opened, from before its length is
  // taken until its journal ends; and only of the very file that the document read.
  std::optional<durable::LockedDocument> locked;
  if (plan.in_place && file->disk_file() != nullptr) {
    auto taken = durable::LockedDocument::take(*file->disk_file());
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (auto same =
            taken->expect_at(document.file_state(), document.path(), display_path(document.path()));
        !same)
      return same;
    locked = std::move(*taken);
  }
  auto end = file->seek(ReadWriteSeek::SeekFrom::End, 0);
  if (!end) return platform::fail(std::move(end.error()), "Seek to end of file.");
  std::optional<JournaledAppend> journaled;
  if (plan.in_place && file->disk_file() != nullptr)
    journaled.emplace(*file, document.path(), *end, document.take_prepared_journal());
  ReadWriteSeek& target = journaled ? static_cast<ReadWriteSeek&>(*journaled) : *file;

  platform::Result<void> written = write_update(document, target, separator, plan);
  if (journaled && journaled->refusal())
    return platform::fail(*journaled->refusal(), "Begin the update's journal.");
  if (written && plan.after_append != nullptr && *plan.after_append)
    written = (*plan.after_append)();
  if (!written) {
    if (auto cut = file->set_len(*end); !cut) {
      // The journal stays, so that the next opener tries again.
      LOG_WARN(kTarget, "{}: could not cut a failed update back: {}", display_path(document.path()),
               cut.error().text());
      return written;
    }
  }
  if (journaled) {
    // Without a journal the update is synced here: "saved" means on the disk either way.
    if (auto ended = journaled->end(); !ended && written)
      written = platform::fail(std::move(ended.error()), "fdatasync(document)");
  }
  if (locked) note_file_left(document, *locked, *file->disk_file());
  return written;
}

bool permission_denied(const platform::ErrorChain& error) {
  const auto* io = error.find<platform::IoError>();
  return io != nullptr && io->kind() == platform::IoErrorKind::PermissionDenied;
}

// Copies the document's file into a new file at `temp`, keeping its permission bits. Set-id
// bits are not carried over to a file that we write ourselves.
platform::Result<platform::File> copy_to(Document& document, const std::filesystem::path& temp) {
  const std::string shown = display_path(document.path());
  struct stat info {};
  const unsigned mode = ::stat(document.path().c_str(), &info) == 0 ? info.st_mode & 0777 : 0600;
  TakenFile file(document.file(), "save_as(), copy contents");

  auto created = platform::File::create_new(temp, mode);
  if (!created)
    return platform::fail(std::move(created.error()), "Create new file " + display_path(temp));
  auto length = file->seek(ReadWriteSeek::SeekFrom::End, 0);
  if (!length) return platform::fail(std::move(length.error()), "Seek to end of " + shown);
  BufferedReader reader(*file);
  if (auto start = reader.seek_to(0); !start)
    return platform::fail(std::move(start.error()), "Seek to start of " + shown);
  FileReadWriteSeek copy(std::move(*created));
  if (auto copied = copy_exact(reader, copy, *length); !copied)
    return platform::fail(std::move(copied.error()),
                          "copy_file_contents(" + shown + ", " + display_path(temp) + ")");
  return std::move(copy.file());
}

// The original of a copy, opened again to be locked: the document's own descriptor closes
// before the copy takes the original's place, and the lock must last until then.
struct LockedOriginal {
  std::optional<platform::File> file;
  std::optional<durable::LockedDocument> lock;  // after `file`: released before the file closes
};

platform::Result<LockedOriginal> lock_original(Document& document) {
  TakenFile file(document.file(), "save_as(), lock");
  const platform::File* disk = file->disk_file();
  if (disk == nullptr) return LockedOriginal{};
  auto again = platform::File::open_document(disk->descriptor_path());
  if (!again)
    return platform::fail(std::move(again.error()),
                          "Open " + display_path(document.path()) + " to lock it");
  LockedOriginal locked{std::move(*again), std::nullopt};
  auto lock = durable::LockedDocument::take(*locked.file);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (auto same =
          lock->expect_at(document.file_state(), document.path(), display_path(document.path()));
      !same)
    return std::unexpected(std::move(same.error()));
  locked.lock = std::move(*lock);
  return locked;
}

}  // namespace

platform::Result<void> may_replace(const std::filesystem::path& original) {
  if (::access(original.c_str(), W_OK) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          "access(" + display_path(original) + ", W_OK)");
  return {};
}

platform::Result<void> save_changes(Document& document, std::string_view separator,
                                    RandomGenerator& rng, const AfterAppend& after_append) {
  if (!document.file().is_full())
    return platform::fail(platform::IoError(
        platform::IoErrorKind::NotFound, "Call save() instead of save_changes() for new files."));
  if (auto loaded = document.load_streams_into_memory(); !loaded) return loaded;
  auto appended = append_update(document, separator,
                                {.label = "save_changes()",
                                 .changes_context = "write_changes",
                                 .write_separator = true,
                                 .in_place = true,
                                 .after_append = &after_append});
  if (appended || !permission_denied(appended.error())) return appended;
  return save_as(document, separator, rng, after_append);
}

platform::Result<void> save_as(Document& document, std::string_view separator, RandomGenerator& rng,
                               const AfterAppend& after_append) {
  const std::filesystem::path original = document.path();
  const std::filesystem::path temp = sibling_temp_path(original, rng);
  const std::string in_temp = "save_as(" + display_path(temp) + ")";

  if (auto allowed = may_replace(original); !allowed) return allowed;

  // Locked from before its bytes are copied until the copy has taken its place: an opener
  // cutting it back meanwhile would leave the copy with bytes the original no longer has.
  auto original_lock = lock_original(document);
  if (!original_lock) return std::unexpected(std::move(original_lock.error()));
  auto copy = copy_to(document, temp);
  if (!copy) return platform::fail(std::move(copy.error()), in_temp);
  const auto copied_length = copy->size();
  document.file().clear();
  document.file() = ReadWriteSeekBox(std::make_unique<FileReadWriteSeek>(std::move(*copy)));
  document.set_path(temp);

  if (auto loaded = document.load_streams_into_memory(); !loaded)
    return platform::fail(std::move(loaded.error()), in_temp);
  const bool separate = copied_length.value_or(0) != 0;
  if (auto appended = append_update(document, separator,
                                    {.label = "save_as(), append new contents",
                                     .changes_context = "write_changes()",
                                     .write_separator = separate,
                                     .in_place = false});
      !appended)
    return platform::fail(std::move(appended.error()), in_temp);

  {
    // The copy reaches the disk before it takes the original's place.
    TakenFile file(document.file(), "save_as(), sync");
    if (auto synced = file->sync(); !synced)
      return platform::fail(std::move(synced.error()), in_temp);
  }
  document.file().clear();
  // Replacing the document by its own rewritten copy is the one rename that replaces a file.
  if (std::rename(temp.c_str(), original.c_str()) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          "rename(" + display_path(temp) + ", " + display_path(original) + ")");

  auto reopened = platform::File::open_document(original);
  if (!reopened)
    return platform::fail(std::move(reopened.error()),
                          "open_file_fallback_read_only(" + display_path(original) + ")");
  if (after_append) {
    // The copy is the document now: its own lock, not the original's, keeps other writers out.
    auto copy_lock = durable::LockedDocument::take(*reopened);
    if (!copy_lock) return std::unexpected(std::move(copy_lock.error()));
    if (auto done = after_append(); !done) {
      if (auto cut = copy_lock->cut(*reopened, copied_length.value_or(0)); !cut)
        LOG_WARN(kTarget, "{}: could not cut a failed update back: {}", display_path(original),
                 cut.error().text());
      return done;
    }
  }
  const auto state = durable::state_of(*reopened);
  document.file() = ReadWriteSeekBox(std::make_unique<FileReadWriteSeek>(std::move(*reopened)));
  document.set_path(original);
  document.set_file_state(state ? std::optional(*state) : std::nullopt);
  return {};
}

}  // namespace quirepdf::cos
