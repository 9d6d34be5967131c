#pragma once
// The journal folder: one folder of this user's own (mode 0700), holding journal slots
// "{n}.journal" that writers reuse in place. A writer holds an exclusive flock on its slot for
// as long as its update runs; a slot whose record has not ended and that nobody holds belongs
// to a writer that died, and waits for the next opener of its document.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cos/journal_record.hpp"
#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::cos {

// The folder where updates are journaled; none (the default) journals nothing.
void set_journal_folder(std::filesystem::path folder);
const std::filesystem::path& journal_folder();

// A slot open with the record that it held when it was read.
struct OpenSlot {
  std::string name;
  platform::UniqueFd fd;
  std::optional<JournalRecord> record;
  bool made = false;  // made by this claim: its name is new
};

class JournalFolder {
 public:
  // The journal folder, made when `create` is set; NotFound when there is none.
  static std::expected<JournalFolder, platform::IoError> open(bool create);

  // The slots whose record has not ended and names the file `device`, `inode`, open for
  // reading and writing without a lock.
  std::vector<OpenSlot> unended_slots_of(std::uint64_t device, std::uint64_t inode) const;
  // A slot locked for a new record: one whose record ended (or never was one), or a new one.
  std::expected<OpenSlot, platform::IoError> claim() const;
  // Makes the name of a slot just made reach the disk.
  void sync_names() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  JournalFolder(std::filesystem::path path, platform::UniqueFd fd)
      : path_(std::move(path)), fd_(std::move(fd)) {}
  std::vector<std::string> slot_names() const;
  std::optional<OpenSlot> open_slot(const std::string& name) const;

  std::filesystem::path path_;
  platform::UniqueFd fd_;
};

}  // namespace quirepdf::cos
