/*
 * Reads a document's device, inode, size and modification time through stat, and judges from the
 * states taken before and after a cut-short save what the document now holds. It then puts that
 * verdict into words for the log.
 */
#include "runs/cut_short_save.hpp"

#include <sys/stat.h>

#include "platform/utf8.hpp"

namespace numdesk {

std::optional<FileState> FileStateOf(const std::u16string& path) {
  struct stat seen {};
  // An empty path returns nullopt without calling stat.
  if (path.empty() || ::stat(platform::utf16_to_bytes(path).c_str(), &seen) != 0)
    return std::nullopt;
  // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
  return FileState{.device = static_cast<std::uint64_t>(seen.st_dev),
                   .inode = static_cast<std::uint64_t>(seen.st_ino),
                   .size = static_cast<std::int64_t>(seen.st_size),
                   .modified_ns = static_cast<std::int64_t>(seen.st_mtim.tv_sec) * 1'000'000'000 +
                                  seen.st_mtim.tv_nsec};
}

CutShortSave JudgeCutShortSave(const FileState& before, const std::optional<FileState>& at_old,
                               const std::optional<FileState>& at_new, bool reopened) {
  // With `before` at 1000 bytes: the same file at 1000 bytes with the same time is untouched, and
  // with a new time the update was taken back; at 1200 bytes it is stamped only if reopened,
  // otherwise unknown; shorter than 1000 bytes it is unknown.
  if (at_old && at_old->SameFile(before)) {
    if (at_old->size == before.size)
      return at_old->modified_ns == before.modified_ns ? CutShortSave::kUntouched
                                                       : CutShortSave::kTakenBack;
    // Longer: the update is whole only once an opening has had the chance to cut a torn one.
    return at_old->size > before.size && reopened ? CutShortSave::kStamped : CutShortSave::kUnknown;
  }
  // The rename comes after the whole update.
  if (at_new && at_new->SameFile(before) && at_new->size > before.size)
    return CutShortSave::kRenamed;
  return CutShortSave::kUnknown;
}

std::string CutShortSaveText(CutShortSave outcome) {
  switch (outcome) {
    case CutShortSave::kTakenBack:
      return "The part of the stamp it had saved was taken back; the document is as it was.";
    case CutShortSave::kUntouched: return "It had saved nothing; the document is as it was.";
    case CutShortSave::kUnknown:
      return "Whether the document holds these numbers could not be told: check it, and open it "
             "once more to take back any part of the stamp.";
    default: return {};
  }
}

}  // namespace numdesk
