#pragma once
// A journal file: "updates-{n}.journal" in this user's own journal folder (mode 0700), a row of
// entries of kJournalSlotSize bytes, each holding one record written in place. Each writer (an
// engine) claims a file of its own, so that its entries start at the file's start, and holds
// an open-file-description lock on the bytes of each entry it uses, for as long as it uses it;
// an entry whose record has not ended and that nobody holds belongs to a writer that died, and
// waits for the next opener of its document.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::durable {

// Where read_all() puts what it found: `size` bytes of a buffer of `capacity`, whose bytes
// beyond are never cleared, as the next read overwrites them.
struct JournalBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::size_t size = 0;
};

class JournalFile {
 public:
  // File `number` in the folder open at `folder`, made when `create` is set; NotFound when
  // there is none. Anything at its name that is not a record file of ours is never used.
  static std::expected<JournalFile, platform::IoError> open(int folder, unsigned number,
                                                            bool create);
  static std::string name_of(unsigned number);

  // Claims the file for this open file's writer now, or fails while another writer has it.
  bool try_claim() const;

  // The bytes of every entry, read at once into `buffer`, whose bytes are overwritten: one
  // buffer serves every file and every scan.
  std::string_view read_all(JournalBytes& buffer) const;
  std::string read_entry(std::size_t index) const;
  // Locks entry `index` for this open file now, or fails while another holds it.
  bool try_lock(std::size_t index) const;
  void unlock(std::size_t index) const;
  // Writes entry `index` whole and waits until its bytes are on the disk.
  std::expected<void, platform::IoError> write_durably(std::size_t index,
                                                       std::string_view bytes) const;
  // Turns the state line of entry `index` to `state`, in place, leaving the disk to the system.
  bool write_state(std::size_t index, std::string_view state) const;
  // Drops the entries from `count` on.
  void cut_to(std::size_t count) const;
  // Makes the first `count` entries real blocks on the disk, written empty, so that writing a
  // record in place changes no length and no block map and so needs no commit of the
  // filesystem's own journal: only the record's bytes go to the disk.
  std::expected<void, platform::IoError> lay_out(std::size_t count) const;

  std::uint64_t device() const { return device_; }

 private:
  JournalFile(platform::UniqueFd fd, std::uint64_t device) : fd_(std::move(fd)), device_(device) {}
  platform::UniqueFd fd_;
  std::uint64_t device_;
};

}  // namespace quirepdf::durable
