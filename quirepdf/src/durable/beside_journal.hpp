#pragma once
// Journals that earlier versions kept beside the document, ".{file name}.save-journal". Such a
// journal is used only when it is a record file of ours and names the very file opened (its
// device and inode); anything else at the name, in a folder others may write, is left alone.
#include <filesystem>
#include <optional>

#include <sys/stat.h>

#include "durable/journal_record.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::durable {

struct BesideJournal {
  std::filesystem::path path;
  platform::UniqueFd fd;
  struct stat info {};
  JournalRecord record;
};

// The journal beside `document_path` that names the file `document`; one look at the name
// when there is none.
std::optional<BesideJournal> find_beside_journal(const std::filesystem::path& document_path,
                                                 const struct stat& document);

// Takes the journal from an earlier writer that may still be at work; false while it holds it.
bool take_beside_journal(const BesideJournal& journal);
// Marks the journal ended through its own descriptor, then removes its name if that still
// names it.
void remove_beside_journal(const BesideJournal& journal);

}  // namespace quirepdf::durable
