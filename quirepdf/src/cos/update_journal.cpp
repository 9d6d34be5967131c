#include "cos/update_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cos/save.hpp"
#include "cos/whole_writes.hpp"
#include "parse_state.hpp"
#include "platform/log.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";
constexpr std::string_view kHeading = "quirepdf update journal 2\n";
// Journals of earlier versions recorded too little to tell their own update from a later one.
constexpr std::string_view kOlderHeading = "quirepdf update journal\n";
// The state line right behind the heading. Its writer turns it to "ended", in place and through
// its own descriptor, when its update is complete or was cut back out: a journal kept under
// another name, or put back at its name, then speaks for no update any more.
constexpr std::string_view kBegun = "state begun\n";
constexpr std::string_view kEnded = "state ended\n";
static_assert(kBegun.size() == kEnded.size());
// Writers that find their new journal removed under them before they could lock it try again
// this often; only an opener that looked in that very moment removes it.
constexpr int kCreateAttempts = 3;
// No journal of ours is longer: heading, numbers, the opening in hexadecimal and a host name.
constexpr std::size_t kJournalLimit = 1024;
// The bytes before an "%%EOF" that are looked at for a complete ending.
constexpr std::size_t kEndingWindow = 1024;
// The bytes read at a time while looking for a complete ending.
constexpr std::size_t kScanChunk = 64 * 1024;

struct JournalRecord {
  bool ended = false;
  std::uint64_t length = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The first bytes of the update, so that the bytes behind `length` are known for its own.
  std::string opening;
  // Locks on a shared folder may hold only between processes of one machine, so only that
  // machine may judge its writer dead.
  std::string host;
};

std::string this_host() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

std::string record_text(const JournalRecord& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.opening.data());
  return fmt::format("{}{}length {}\ndevice {}\ninode {}\nopening {:02x}\nhost {}\n", kHeading,
                     record.ended ? kEnded : kBegun, record.length, record.device, record.inode,
                     fmt::join(std::span(bytes, record.opening.size()), ""), record.host);
}

// Reads "{key} {decimal}\n" at the front of `text`.
bool take_field(std::string_view& text, std::string_view key, std::uint64_t& value) {
  if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != ' ') return false;
  text.remove_prefix(key.size() + 1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() ||
      *end != '\n')
    return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

// Reads "opening {hexadecimal}\n" at the front of `text`: at least one byte, at most a full
// opening.
bool take_opening(std::string_view& text, std::string& opening) {
  constexpr std::string_view kKey = "opening ";
  if (!text.starts_with(kKey)) return false;
  text.remove_prefix(kKey.size());
  const std::size_t line = text.find('\n');
  if (line == std::string_view::npos || line == 0 || line % 2 != 0 ||
      line / 2 > UpdateJournal::kOpeningSize)
    return false;
  for (std::size_t i = 0; i < line; i += 2) {
    const auto high = hex_value(static_cast<unsigned char>(text[i]));
    const auto low = hex_value(static_cast<unsigned char>(text[i + 1]));
    if (!high || !low) return false;
    opening.push_back(static_cast<char>(*high * 16 + *low));
  }
  text.remove_prefix(line + 1);
  return true;
}

// Up to `count` bytes at `offset` of the open file `fd`; fewer at its end or on a failed read.
std::string read_at(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got =
        ::pread(fd, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

// What a journal holds: a complete record, or why it holds none.
enum class RecordFault { Incomplete, Older };

// The record of a complete journal; a fault for an empty, partial, older or foreign one.
std::expected<JournalRecord, RecordFault> read_record(int journal) {
  const std::string bytes = read_at(journal, 0, kJournalLimit + 1);
  std::string_view text(bytes);
  if (text.starts_with(kOlderHeading)) return std::unexpected(RecordFault::Older);
  if (text.size() > kJournalLimit || !text.starts_with(kHeading))
    return std::unexpected(RecordFault::Incomplete);
  text.remove_prefix(kHeading.size());
  JournalRecord record;
  if (text.starts_with(kEnded)) {
    record.ended = true;
  } else if (!text.starts_with(kBegun)) {
    return std::unexpected(RecordFault::Incomplete);
  }
  text.remove_prefix(kBegun.size());
  if (!take_field(text, "length", record.length) || !take_field(text, "device", record.device) ||
      !take_field(text, "inode", record.inode) || !take_opening(text, record.opening) ||
      !text.starts_with("host ") || !text.ends_with('\n'))
    return std::unexpected(RecordFault::Incomplete);
  record.host = text.substr(5, text.size() - 6);
  if (record.host.find('\n') != std::string::npos) return std::unexpected(RecordFault::Incomplete);
  return record;
}

// Why what `info` describes is not a journal that this process wrote; nothing when it is one.
std::optional<std::string_view> not_ours(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_uid != ::geteuid()) return "owned by another user";
  if ((info.st_mode & 07777) != 0600) return "not of mode 0600";
  if (info.st_nlink != 1) return "not a file of one name";
  return std::nullopt;
}

// The journal's name opened for reading without following a link or waiting on a FIFO, with
// the reason when it holds no journal of ours. An invalid descriptor when the name is free.
struct OpenedJournal {
  platform::UniqueFd fd;
  struct stat info {};
  std::optional<std::string> foreign;
};

OpenedJournal open_journal(const std::filesystem::path& journal) {
  OpenedJournal opened;
  opened.fd.reset(
      ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!opened.fd.valid()) {
    if (errno != ENOENT) opened.foreign = platform::IoError::last_os_error().text();
    return opened;
  }
  if (::fstat(opened.fd.get(), &opened.info) != 0) {
    opened.foreign = platform::IoError::last_os_error().text();
  } else if (const auto why = not_ours(opened.info)) {
    opened.foreign = std::string(*why);
  }
  return opened;
}

// Drops white space and whole comment lines at the end of `text`, down to a "%%EOF".
std::string_view trim_trailing_comments(std::string_view text) {
  for (text = trim_trailing_whitespace(text); !text.ends_with("%%EOF");
       text = trim_trailing_whitespace(text)) {
    const std::size_t line = text.find_last_of("\r\n");
    const std::size_t start = line == std::string_view::npos ? 0 : line + 1;
    if (start >= text.size() || text[start] != '%') break;
    text = text.substr(0, start);
  }
  return text;
}

// Whether `tail` ends as a complete update does: "startxref", an offset and "%%EOF", followed
// by nothing but white space, NUL padding or comment lines.
bool ends_as_whole_update(std::string_view tail) {
  tail = trim_trailing_comments(tail);
  if (!tail.ends_with("%%EOF")) return false;
  tail = trim_trailing_whitespace(tail.substr(0, tail.size() - 5));
  std::size_t digits = 0;
  while (digits < tail.size() &&
         std::isdigit(static_cast<unsigned char>(tail[tail.size() - 1 - digits])))
    ++digits;
  if (digits == 0) return false;
  tail = trim_trailing_whitespace(tail.substr(0, tail.size() - digits));
  return tail.ends_with("startxref");
}

// Whether the bytes of `document` from `length` to `size` hold a complete update anywhere: an
// "%%EOF" behind "startxref" and an offset. The update of a writer that died has its ending
// only at its very end, so such bytes are a finished update (the writer's own, finished just
// before its death, or a later one saved behind a torn or finished update) and are kept.
bool holds_whole_update(int document, std::uint64_t length, std::uint64_t size) {
  constexpr std::string_view kEof = "%%EOF";
  std::string window;  // the last bytes of the chunk before, so that no ending is split
  for (std::uint64_t offset = length; offset < size;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, kScanChunk));
    const std::string chunk = read_at(document, offset, count);
    // Bytes that cannot be read are not known to be a torn update.
    if (chunk.size() != count) return true;
    const std::size_t kept = window.size();
    window += chunk;
    for (std::size_t at = window.find(kEof, kept < kEof.size() ? 0 : kept - kEof.size() + 1);
         at != std::string::npos; at = window.find(kEof, at + 1)) {
      const std::size_t end = at + kEof.size();
      const std::size_t from = end > kEndingWindow ? end - kEndingWindow : 0;
      if (ends_as_whole_update(std::string_view(window).substr(from, end - from))) return true;
    }
    window.erase(0, window.size() > kEndingWindow ? window.size() - kEndingWindow : 0);
    offset += count;
  }
  return false;
}

// Whether the bytes after `length` begin as the update that the journal's writer began: all of
// its recorded opening, or as much of it as the writer got written.
bool begins_as_recorded(int document, const JournalRecord& record, std::uint64_t size) {
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::uint64_t>(size - record.length, record.opening.size()));
  const std::string begun = read_at(document, record.length, count);
  return begun.size() == count && record.opening.starts_with(begun);
}

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void remove_journal(const std::filesystem::path& journal) {
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
    LOG_WARN(kTarget, "{}: could not remove the journal: {}", display_path(journal),
             platform::IoError::last_os_error().text());
}

// Turns the state of the journal open at `fd` (for writing) to ended.
void mark_ended(int fd) {
  if (::pwrite(fd, kEnded.data(), kEnded.size(), static_cast<off_t>(kHeading.size())) !=
      static_cast<ssize_t>(kEnded.size()))
    LOG_WARN(kTarget, "could not mark a journal as ended: {}",
             platform::IoError::last_os_error().text());
}

// Marks the journal of ours open read-only at `opened` as ended, through that very file, and
// removes its name: should the name have been moved meanwhile, the journal kept elsewhere
// speaks for nothing.
void retire_journal(const std::filesystem::path& journal, int opened) {
  const std::string own = "/proc/self/fd/" + std::to_string(opened);
  platform::UniqueFd writable(::open(own.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (writable.valid()) mark_ended(writable.get());
  remove_journal(journal);
}

// Hands the journal and its folder to the disk, so that it is there before any byte of
// its update is; a folder that cannot be opened is left to the system.
std::expected<void, platform::IoError> sync_journal(platform::File& journal,
                                                    const std::filesystem::path& path) {
  if (auto synced = journal.sync(); !synced) return synced;
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  platform::UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) (void)::fsync(directory.get());
  return {};
}

}  // namespace

std::filesystem::path update_journal_path(const std::filesystem::path& document_path) {
  std::string name = ".";
  name += document_path.filename().native();
  name += ".save-journal";
  return document_path.parent_path() / name;
}

std::expected<std::optional<UpdateJournal>, platform::IoError> UpdateJournal::begin(
    const std::filesystem::path& document_path, const platform::File& file, std::uint64_t length,
    std::string_view opening) {
  // A file open for reading only refuses the append; there is nothing to take back.
  if (!file.writable() || opening.empty()) return std::nullopt;
  struct stat document {};
  if (::fstat(file.fd(), &document) != 0) return std::nullopt;
  const JournalRecord record{false,
                             length,
                             static_cast<std::uint64_t>(document.st_dev),
                             static_cast<std::uint64_t>(document.st_ino),
                             std::string(opening.substr(0, kOpeningSize)),
                             this_host()};
  const std::filesystem::path journal = update_journal_path(document_path);

  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // Made new or not at all: a journal already there, or a link in its place, is never opened
    // for writing.
    auto created = platform::File::create_new(journal, 0600);
    if (!created) {
      if (created.error().kind() != platform::IoErrorKind::AlreadyExists) {
        LOG_DEBUG(kTarget, "{}: this update goes without a journal: {}",
                  display_path(document_path), created.error().text());
        return std::nullopt;
      }
      const OpenedJournal there = open_journal(journal);
      if (!there.fd.valid() && !there.foreign) continue;  // gone meanwhile: make it again
      if (there.foreign) {
        // Someone else's file at the name, which we may not even be able to remove, must not
        // stop our saves; nor may we write into it.
        LOG_WARN(kTarget,
                 "{}: {} is not a journal of ours ({}); this update goes without a journal",
                 display_path(document_path), display_path(journal), *there.foreign);
        return std::nullopt;
      }
      return std::unexpected(platform::IoError(
          platform::IoErrorKind::AlreadyExists,
          "an earlier update of this document is still being written, or was cut short: " +
              display_path(journal) + " is there"));
    }
    // Blocks only while an opener that found the journal still empty looks at it.
    if (::flock(created->fd(), LOCK_EX) != 0) {
      remove_journal(journal);
      return std::nullopt;
    }
    struct stat own {};
    if (::fstat(created->fd(), &own) != 0) {
      remove_journal(journal);
      return std::nullopt;
    }
    // That opener took the empty journal for a dead writer's and removed it: make it again.
    if (own.st_nlink == 0) continue;
    auto written = created->write_all(record_text(record));
    if (written) written = sync_journal(*created, journal);
    if (!written) {
      LOG_DEBUG(kTarget, "{}: this update goes without a journal: {}", display_path(document_path),
                written.error().text());
      remove_journal(journal);
      return std::nullopt;
    }
    return UpdateJournal(journal, std::move(*created));
  }
  return std::nullopt;
}

void UpdateJournal::end() && {
  // Marked through our own descriptor first: the name may have been moved meanwhile. Removed
  // while still locked, so that an opener that gets the lock finds it gone.
  if (lock_) mark_ended(lock_->fd());
  remove_journal(path_);
  lock_.reset();
}

void recover_interrupted_update(const std::filesystem::path& document_path,
                                platform::File& document) {
  const std::filesystem::path journal = update_journal_path(document_path);
  const std::string shown = display_path(document_path);
  const OpenedJournal opened = open_journal(journal);
  if (opened.foreign) {
    LOG_WARN(kTarget, "{}: {} is not a journal of ours ({}); left alone", shown,
             display_path(journal), *opened.foreign);
    return;
  }
  if (!opened.fd.valid()) return;
  // Locked by its writer: the update is being written right now.
  if (::flock(opened.fd.get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat linked {};
  // Ended by its writer between our open and our lock.
  if (::lstat(journal.c_str(), &linked) != 0 || !same_inode(opened.info, linked)) return;

  const auto record = read_record(opened.fd.get());
  if (!record && record.error() == RecordFault::Older) {
    LOG_WARN(kTarget,
             "{}: a journal of an earlier version cannot tell its own update from a later "
             "one; removed, the document left as it is",
             shown);
    remove_journal(journal);
    return;
  }
  if (!record) {
    LOG_INFO(kTarget, "{}: removing a journal whose update never began", shown);
    remove_journal(journal);
    return;
  }
  const auto retire = [&] { retire_journal(journal, opened.fd.get()); };
  if (record->ended) {
    LOG_WARN(kTarget,
             "{}: the journal of an update that ended was left behind; removed, the "
             "document left as it is",
             shown);
    remove_journal(journal);
    return;
  }
  if (record->host != this_host()) {
    LOG_INFO(kTarget, "{}: an update begun on {} was not finished; left to that machine", shown,
             record->host);
    return;
  }
  struct stat info {};
  if (::fstat(document.fd(), &info) != 0) return;
  if (static_cast<std::uint64_t>(info.st_dev) != record->device ||
      static_cast<std::uint64_t>(info.st_ino) != record->inode) {
    LOG_WARN(kTarget, "{}: the journal of a cut-short update names another file; removed", shown);
    retire();
    return;
  }
  if (!document.writable()) {
    LOG_WARN(kTarget,
             "{}: an update was cut short, but the document cannot be written to take it back",
             shown);
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size < record->length) {
    LOG_WARN(kTarget, "{}: shorter than before its cut-short update ({} < {} bytes); left as it is",
             shown, size, record->length);
    retire();
    return;
  }
  if (size == record->length) {
    LOG_INFO(kTarget, "{}: removing a journal whose update never reached the document", shown);
    retire();
    return;
  }
  if (!begins_as_recorded(document.fd(), *record, size)) {
    LOG_WARN(kTarget,
             "{}: the bytes behind its length before the cut-short update are not that "
             "update; left as it is",
             shown);
    retire();
    return;
  }
  if (holds_whole_update(document.fd(), record->length, size)) {
    LOG_WARN(kTarget,
             "{}: a whole update follows the length that its journal recorded; the "
             "journal is removed, the document left as it is",
             shown);
    retire();
    return;
  }
  if (auto cut = document.set_len(record->length); !cut) {
    LOG_WARN(kTarget, "{}: could not take back an update that was cut short: {}", shown,
             cut.error().text());
    return;
  }
  LOG_WARN(kTarget, "{}: took back an update that was cut short ({} bytes)", shown,
           size - record->length);
  retire();
}

}  // namespace quirepdf::cos
