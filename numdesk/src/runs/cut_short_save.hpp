#pragma once
// What a document holds after the engine that was saving its stamp was lost and given up, and
// another engine has opened it again (which takes back an update left half written). Judged
// from what the file system says of the document before the save and after: a PDF save only
// appends its update and then renames the file, so the file keeps its identity; its length
// tells whether the update is there, and its change time whether anything was written.
#include <cstdint>
#include <optional>
#include <string>

namespace numdesk {

struct FileState {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;

  bool SameFile(const FileState& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The file at `path` as stat() sees it, links followed; nullopt when it cannot be seen.
std::optional<FileState> FileStateOf(const std::u16string& path);

enum class CutShortSave {
  kStamped,    // the whole update is there, under the old name
  kRenamed,    // the whole update is there, under the new name
  kTakenBack,  // part of the update was written and has been cut off again
  kUntouched,  // nothing was written
  kUnknown,    // the file is not what a save leaves, or it could not be opened again
};

// `before` is the document when the save was sent; `at_old` and `at_new` what its old and new
// names show now (nullopt for a name that shows nothing); `reopened` whether an engine opened
// it after its engine was given up.
CutShortSave JudgeCutShortSave(const FileState& before, const std::optional<FileState>& at_old,
                               const std::optional<FileState>& at_new, bool reopened);

// The words for the run's log and CSV, after those that say how the engine was lost: what
// became of the document. Empty for kStamped and kRenamed, which are logged as stamped.
std::string CutShortSaveText(CutShortSave outcome);

}  // namespace numdesk
