#pragma once
// A journal beside a document while an update is appended to it in place. A process killed
// half way through the append leaves the document with part of an update at its end, which no
// reader accepts; the journal says how long the document was before, so that whoever opens the
// document next cuts it back and the user's file is as it was.
//
// The journal is ".{file name}.save-journal" in the document's folder. It records the
// document's length, device and inode, the first bytes of the update, and the machine of its
// writer; it reaches the disk before the update's first byte does. Its writer holds an
// exclusive flock on it for as long as the append runs and removes it before letting go, so a
// journal that someone else on that machine can lock was left by a writer that died.
//
// A journal speaks only for the one update that its writer appended. Whoever lets it go (the
// writer at the end of its update, an opener once it took the update back) first marks it ended
// through the descriptor it holds, so a journal moved away under a writer and put back later
// names no update any more; and the bytes it would cut must hold no whole update, so no finished
// update is ever taken back, whatever journal lies at the name.
//
// Documents often sit in folders that others may write (a team folder, /tmp), so anything at
// the journal's name is ours only when it is a regular file of this process's user with mode
// 0600 and a single name; anything else is never read, cut by or removed.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

std::filesystem::path update_journal_path(const std::filesystem::path& document_path);

class UpdateJournal {
 public:
  // The most bytes of the update's opening that a journal records.
  static constexpr std::size_t kOpeningSize = 256;

  // Writes the journal of the open document `file` at `document_path`, `length` bytes long,
  // whose update begins with `opening` (its first kOpeningSize bytes count). Gives no journal
  // where none can be written (a folder that may not be written, a name too long, a name taken
  // by something not ours): the update then goes on as before. Fails only when a journal of
  // ours is already there: an earlier update of this document is still being written or was
  // never taken back, and appending behind it would bury it.
  static std::expected<std::optional<UpdateJournal>, platform::IoError> begin(
      const std::filesystem::path& document_path, const platform::File& file, std::uint64_t length,
      std::string_view opening);

  UpdateJournal(UpdateJournal&&) noexcept = default;
  UpdateJournal& operator=(UpdateJournal&&) noexcept = default;
  // A journal that was not ended stays on disk, as after a crash: the next opener decides.
  ~UpdateJournal() = default;

  // The update is complete, or was cut back out: the journal goes, then its lock.
  void end() &&;

 private:
  UpdateJournal(std::filesystem::path path, platform::File lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}

  std::filesystem::path path_;
  std::optional<platform::File> lock_;  // open, and so locked, until the journal ends
};

// Takes back an update whose writer died half way: cuts `document`, the file just opened at
// `document_path`, back to the length its journal recorded, then removes the journal. Nothing
// happens without a journal of ours, while its writer is still at work, or when it was written
// on another machine. The document is cut only when the journal's update has not ended, the
// journal names this very file (its device and inode), the bytes behind the recorded length
// begin as the journal's update began, and nowhere hold a whole update. A journal of ours that
// fails one of these, or that an earlier version wrote, is removed and the document left alone.
void recover_interrupted_update(const std::filesystem::path& document_path,
                                platform::File& document);

}  // namespace quirepdf::cos
