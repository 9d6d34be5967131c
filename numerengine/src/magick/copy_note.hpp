#pragma once
// The engine's notes of the stamped copies that it writes beside images, kept in its own
// "stamping" folder while a copy waits for its save. The engine that wrote a note holds a lock
// on it (an open-file-description lock) for as long as the copy is pending; a note that nobody
// holds was left by an engine that was killed, and tells the next engine that starts, stamps,
// undoes or counts which copy to take back. Nothing but the noted file, still as the engine
// made it, is removed.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "magick/file_moves.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"
#include "platform/file_lock.hpp"

namespace numerengine::magick {

struct CopyNote {
  FileIdentity image{};               // the image that was stamped
  unsigned image_mode = 0;            // the mode that the copy takes when the script is done
  std::filesystem::path folder_path;  // the copy's folder (the image's own)
  FileIdentity folder{};
  std::string name;                   // the copy's name in it
  std::optional<FileIdentity> copy;   // nothing until the copy is made
  std::optional<std::uint64_t> size;  // nothing until the copy is whole
  bool operator==(const CopyNote&) const = default;
};

std::string format_note(const CopyNote& note);
// Nothing for text that is not a complete note.
std::optional<CopyNote> parse_note(std::string_view text);

// A note that this engine wrote and holds locked; removed when dropped.
class HeldNote {
 public:
  HeldNote() = default;
  HeldNote(HeldNote&& other) noexcept;
  HeldNote& operator=(HeldNote&& other) noexcept;
  HeldNote(const HeldNote&) = delete;
  HeldNote& operator=(const HeldNote&) = delete;
  ~HeldNote();

  // Written whole under a name of its own in the stamping folder, and locked, before any other
  // engine can read it. Fails when the folder cannot be found or written.
  static platform::Result<HeldNote> write(const CopyNote& note);
  // Writes the note anew; no other engine reads it meanwhile (it is locked).
  std::expected<void, platform::IoError> rewrite(const CopyNote& note);

 private:
  void remove() noexcept;
  std::optional<platform::File> file_;
  std::optional<platform::WriteLock> lock_;  // on `file_`
  std::filesystem::path path_;
};

enum class CopyOutcome {
  Removed,
  Missing,     // no file has the noted name now
  Replaced,    // something else has it (another file, a link), which stays
  OutOfReach,  // the name could not be looked up or removed now (permissions, a read-only mount)
};

// Removes the noted copy from `folder` (its descriptor) when its name still holds the file that
// the engine made: a regular file of this user with one name, the noted device, inode and size
// (when noted), of mode 0600 or the image's; when no inode was noted (the engine died while
// making it), an empty file of this user, one name and mode 0600. A link is never followed.
CopyOutcome remove_own_copy(int folder, const CopyNote& note);

// Takes back what engines that are gone left in this user's stamping folder: for every note
// that no live engine holds, the copy it names (while it is the file that the engine made), and
// then the note. A note whose folder cannot be reached now (a share not mounted) stays for a
// while, in case the folder comes back. Notes of live engines, and files that are not this
// user's own notes, stay. Never fails: what cannot be looked at stays, and is logged.
void remove_left_copies();

}  // namespace numerengine::magick
