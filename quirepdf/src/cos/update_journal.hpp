#pragma once
// A journal beside a document while an update is appended to it in place. A process killed
// half way through the append leaves the document with part of an update at its end, which no
// reader accepts; the journal says how long the document was before, so that whoever opens the
// document next cuts it back and the user's file is as it was.
//
// The journal is ".{file name}.save-journal" in the document's folder. It records the
// document's length, device and inode, and the machine of its writer. Its writer holds an
// exclusive flock on it for as long as the append runs and removes it before letting go, so a
// journal that someone else on that machine can lock was left by a writer that died.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

std::filesystem::path update_journal_path(const std::filesystem::path& document_path);

class UpdateJournal {
 public:
  // Writes the journal of the open document `file` at `document_path`, `length` bytes long.
  // Gives no journal where none can be written (a folder that may not be written, a name too
  // long): the update then goes on as before. Fails only when a journal is already there: an
  // earlier update of this document is still being written or was never taken back, and
  // appending behind it would bury it.
  static std::expected<std::optional<UpdateJournal>, platform::IoError> begin(
      const std::filesystem::path& document_path, const platform::File& file,
      std::uint64_t length);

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

// Takes back an update whose writer died half way: cuts the document back to the length its
// journal recorded, then removes the journal. Nothing happens without a journal, while its
// writer is still at work, or when it was written on another machine. A journal that names
// another file, that its writer never finished writing (it died before the append began), or
// behind which the document ends with a whole update (saved after the death, or the writer's
// own, complete) is removed and the document left alone.
void recover_interrupted_update(const std::filesystem::path& document_path);

}  // namespace quirepdf::cos
