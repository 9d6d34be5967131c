#include "durable/beside_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/record_file.hpp"

namespace quirepdf::durable {
namespace {

// The most bytes such a journal held, and one more to tell a longer file.
constexpr std::size_t kReadLimit = 1025;

std::filesystem::path beside_journal_path(const std::filesystem::path& document_path) {
  return document_path.parent_path() /
         ("." + document_path.filename().native() + ".save-journal");
}

}  // namespace

std::optional<BesideJournal> find_beside_journal(const std::filesystem::path& document_path,
                                                 const struct stat& document) {
  if (document_path.filename().empty()) return std::nullopt;
  BesideJournal journal;
  journal.path = beside_journal_path(document_path);
  struct stat named {};
  // Only a regular file is opened: a device or a FIFO at the name is never touched.
  if (::lstat(journal.path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
  journal.fd.reset(::open(journal.path.c_str(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!journal.fd.valid() || ::fstat(journal.fd.get(), &journal.info) != 0 ||
      platform::not_own_record(journal.info))
    return std::nullopt;
  auto record = parse_beside_journal(platform::read_at(journal.fd.get(), 0, kReadLimit));
  if (!record || record->device != static_cast<std::uint64_t>(document.st_dev) ||
      record->inode != static_cast<std::uint64_t>(document.st_ino))
    return std::nullopt;
  journal.record = std::move(*record);
  return journal;
}

bool take_beside_journal(const BesideJournal& journal) {
  return ::flock(journal.fd.get(), LOCK_EX | LOCK_NB) == 0;
}

void remove_beside_journal(const BesideJournal& journal) {
  // The first journals had no state line to mark.
  if (!journal.record.opening.empty())
    (void)::pwrite(journal.fd.get(), journal_ended_state().data(), journal_ended_state().size(),
                   static_cast<off_t>(journal_state_offset()));
  struct stat named {};
  if (::lstat(journal.path.c_str(), &named) == 0 && named.st_dev == journal.info.st_dev &&
      named.st_ino == journal.info.st_ino)
    (void)::unlink(journal.path.c_str());
}

}  // namespace quirepdf::durable
