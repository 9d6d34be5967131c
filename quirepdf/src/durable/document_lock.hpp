#pragma once
// The one way a user's document, PDF or image, is cut, appended to, replaced or renamed.
//
// Every cut or append of a document is decided and made under the document's write lock,
// against what the file is under that lock:
// - a save appends only while the file is still the file its stamp read (the same device and
//   inode, the same length and last change, and a name that still leads to it); otherwise it
//   appends nothing and says why;
// - an undo takes the lock first, then finds where to cut, then cuts; one that cannot cut
//   puts a copy in the document's place before it lets the lock go, and a save waiting for
//   the lock then finds that its file is no longer the document (it has no name left);
// - a save whose rename failed takes its update back out before it lets the lock go;
// - an opener takes back an update cut short only while nobody else holds a lock on the file;
// - the renames of a save with a new name and of an undo that gives the old name back are made
//   under the lock, between the update and the lock's end;
// - an image's save or undo puts its copy in the image's place (or moves it to a new name)
//   under the lock of the image's file, and only while the name still holds that file as it
//   was stamped.
// Recovery, save, save-as, the save's taking back, undo and the image's replacing all take a
// `LockedDocument` for this, and nothing else changes a document's length or its name.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/error_chain.hpp"
#include "platform/file.hpp"
#include "platform/file_lock.hpp"

namespace quirepdf::durable {

// How long a writer waits for another writer of the same file, or an opener taking back a
// cut-short update, to finish.
inline constexpr std::chrono::milliseconds kDocumentLockPatience{2000};

// Which file: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  static FileIdentity of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  }
  bool operator==(const FileIdentity&) const = default;
};

// What a document's file is: which file, how long, and when its bytes last changed. The one
// way to tell whether a file is still the one that was read (stamped) for a change.
struct FileState {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  // The file's names: none once another file has taken its place.
  std::uint64_t links = 0;
  FileIdentity identity() const { return {device, inode}; }
  // Still the file as `read` found it: the same file, length and last change, and still named.
  // Its count of names may differ (an image's backup is a link to it).
  bool unchanged_since(const FileState& read) const {
    return identity() == read.identity() && size == read.size &&
           modified_seconds == read.modified_seconds &&
           modified_nanoseconds == read.modified_nanoseconds && links > 0;
  }
  bool operator==(const FileState&) const = default;
};

// The error of a change refused because the document `shown` is no longer the file that was
// read (stamped) for it: it must be read again.
platform::IoError changed_after_stamp(std::string_view shown);

// The state of the open file `file`.
std::expected<FileState, platform::IoError> state_of(const platform::File& file);
// The state of the file at `path`, symbolic links followed (as a document is opened).
std::expected<FileState, platform::IoError> state_at(const std::filesystem::path& path);

// A document's file under its write lock, with what the file was when the lock was taken.
// The lock belongs to the open file: it must go (with this object, or `release`) before the
// file is closed, and no other lock of this process may be taken and let go on that file
// meanwhile, which would let this one go too.
class LockedDocument {
 public:
  enum class Wait { Patiently, NotAtAll };

  // Takes the write lock on `file`: within kDocumentLockPatience, or only when it is free at
  // once. WouldBlock, named, while another holds a lock on it. A file open for reading only,
  // which nothing changes through this descriptor, gets a read lock instead: no writer changes
  // it either while that is held, and `locked` stays false.
  static platform::Result<LockedDocument> take(const platform::File& file,
                                               Wait wait = Wait::Patiently);

  // The file as it is under the lock (after this holder's own changes).
  const FileState& state() const { return state_; }
  // Whether this holder is the file's one writer.
  bool locked() const { return lock_.has_value(); }

  // Nothing while the file is still `expected`; otherwise the error that the document `shown`
  // changed after it was read for this change, which must be made again.
  platform::Result<void> expect(const std::optional<FileState>& expected,
                                std::string_view shown) const;
  // Nothing while `path` still names the locked file; a file moved away (or replaced at its
  // name) while the lock was awaited is no longer the document that `path` shows.
  platform::Result<void> still_named(const std::filesystem::path& path,
                                     std::string_view shown) const;
  // `expect` and `still_named` together.
  platform::Result<void> expect_at(const std::optional<FileState>& expected,
                                   const std::filesystem::path& path, std::string_view shown) const;

  // Cuts `file`, the locked file, to `length` and puts it on the disk.
  std::expected<void, platform::IoError> cut(const platform::File& file, std::uint64_t length);
  // Lets the lock go, before the file closes or another holder of the same open file locks it.
  void release() {
    lock_.reset();
    read_lock_.reset();
  }
  // Reads the state again after this holder appended to the file.
  std::expected<void, platform::IoError> refresh(const platform::File& file);

 private:
  LockedDocument(std::optional<platform::WriteLock> lock,
                 std::optional<platform::ReadLock> read_lock, FileState state)
      : lock_(std::move(lock)), read_lock_(std::move(read_lock)), state_(state) {}
  std::optional<platform::WriteLock> lock_;
  std::optional<platform::ReadLock> read_lock_;  // of a file open for reading only
  FileState state_;
};

}  // namespace quirepdf::durable
