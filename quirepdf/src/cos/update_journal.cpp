#include "cos/update_journal.hpp"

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

#include "cos/save.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";
constexpr std::string_view kHeading = "quirepdf update journal\n";
// Writers that find their new journal removed under them before they could lock it try again
// this often; only an opener that looked in that very moment removes it.
constexpr int kCreateAttempts = 3;

// The bytes at the end of a file that are looked at for a complete ending.
constexpr std::size_t kEndingWindow = 1024;

struct JournalRecord {
  std::uint64_t length = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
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
  return fmt::format("{}length {}\ndevice {}\ninode {}\nhost {}\n", kHeading, record.length,
                     record.device, record.inode, record.host);
}

// Reads "{key} {decimal}\n" at the front of `text`.
bool take_field(std::string_view& text, std::string_view key, std::uint64_t& value) {
  if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != ' ') return false;
  text.remove_prefix(key.size() + 1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '\n')
    return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

// Up to `limit` bytes from the file's position; fewer at its end or on a failed read.
std::string read_up_to(platform::File& file, std::size_t limit) {
  std::string bytes(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    auto got = file.read(std::span<char>(bytes.data() + filled, limit - filled));
    if (!got || *got == 0) break;
    filled += *got;
  }
  bytes.resize(filled);
  return bytes;
}

// The record of a complete journal; nothing for an empty, partial or foreign one.
std::optional<JournalRecord> read_record(platform::File& journal) {
  const std::string bytes = read_up_to(journal, 256);
  std::string_view text(bytes);
  if (!text.starts_with(kHeading)) return std::nullopt;
  text.remove_prefix(kHeading.size());
  JournalRecord record;
  if (!take_field(text, "length", record.length) || !take_field(text, "device", record.device) ||
      !take_field(text, "inode", record.inode) || !text.starts_with("host ") || !text.ends_with('\n'))
    return std::nullopt;
  record.host = text.substr(5, text.size() - 6);
  if (record.host.find('\n') != std::string::npos) return std::nullopt;
  return record;
}

bool is_pdf_white_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_pdf_white_space(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `tail` ends as a complete update does: "startxref", an offset and "%%EOF".
bool ends_as_whole_update(std::string_view tail) {
  tail = trim_end(tail);
  if (!tail.ends_with("%%EOF")) return false;
  tail = trim_end(tail.substr(0, tail.size() - 5));
  std::size_t digits = 0;
  while (digits < tail.size() && std::isdigit(static_cast<unsigned char>(tail[tail.size() - 1 - digits])))
    ++digits;
  if (digits == 0) return false;
  tail = trim_end(tail.substr(0, tail.size() - digits));
  return tail.ends_with("startxref");
}

// Whether the bytes after `length` end with a complete update: one that someone saved whole
// after the writer died (or the writer's own, finished just before its death). It stays.
bool whole_update_follows(platform::File& document, std::uint64_t length, std::uint64_t size) {
  const std::uint64_t count = std::min<std::uint64_t>(size - length, kEndingWindow);
  if (!document.seek(static_cast<std::int64_t>(size - count), SEEK_SET)) return false;
  const std::string tail = read_up_to(document, static_cast<std::size_t>(count));
  return tail.size() == count && ends_as_whole_update(tail);
}

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void remove_journal(const std::filesystem::path& journal) {
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
    LOG_WARN(kTarget, "{}: could not remove the journal: {}", display_path(journal),
             platform::IoError::last_os_error().text());
}

}  // namespace

std::filesystem::path update_journal_path(const std::filesystem::path& document_path) {
  std::string name = ".";
  name += document_path.filename().native();
  name += ".save-journal";
  return document_path.parent_path() / name;
}

std::expected<std::optional<UpdateJournal>, platform::IoError> UpdateJournal::begin(
    const std::filesystem::path& document_path, const platform::File& file, std::uint64_t length) {
  // A file open for reading only refuses the append; there is nothing to take back.
  if (!file.writable()) return std::nullopt;
  struct stat document {};
  if (::fstat(file.fd(), &document) != 0) return std::nullopt;
  const JournalRecord record{length, static_cast<std::uint64_t>(document.st_dev),
                             static_cast<std::uint64_t>(document.st_ino), this_host()};
  const std::filesystem::path journal = update_journal_path(document_path);

  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // Made new or not at all: a journal already there, or a link in its place, is never opened.
    auto created = platform::File::create_new(journal, 0600);
    if (!created) {
      if (created.error().kind() == platform::IoErrorKind::AlreadyExists)
        return std::unexpected(platform::IoError(
            platform::IoErrorKind::AlreadyExists,
            "an earlier update of this document is still being written, or was cut short: " +
                display_path(journal) + " is there"));
      LOG_DEBUG(kTarget, "{}: this update goes without a journal: {}", display_path(document_path),
                created.error().text());
      return std::nullopt;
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
    if (auto written = created->write_all(record_text(record)); !written) {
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
  // Removed while still locked, so that an opener that gets the lock finds it gone.
  remove_journal(path_);
  lock_.reset();
}

void recover_interrupted_update(const std::filesystem::path& document_path) {
  const std::filesystem::path journal = update_journal_path(document_path);
  auto opened = platform::File::open_read_only(journal);
  if (!opened) return;
  // Locked by its writer: the update is being written right now.
  if (::flock(opened->fd(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat own {};
  struct stat linked {};
  // Ended by its writer between our open and our lock, or a link rather than a journal.
  if (::fstat(opened->fd(), &own) != 0 || ::lstat(journal.c_str(), &linked) != 0 ||
      !same_inode(own, linked))
    return;

  const std::string shown = display_path(document_path);
  const auto record = read_record(*opened);
  if (!record) {
    LOG_INFO(kTarget, "{}: removing a journal whose update never began", shown);
    remove_journal(journal);
    return;
  }
  if (record->host != this_host()) {
    LOG_INFO(kTarget, "{}: an update begun on {} was not finished; left to that machine", shown,
             record->host);
    return;
  }
  auto document = platform::File::open_document(document_path);
  struct stat info {};
  if (!document || !document->writable() || ::fstat(document->fd(), &info) != 0) {
    LOG_WARN(kTarget, "{}: an update was cut short, but the document cannot be opened to take it back",
             shown);
    return;
  }
  if (static_cast<std::uint64_t>(info.st_dev) != record->device ||
      static_cast<std::uint64_t>(info.st_ino) != record->inode) {
    LOG_WARN(kTarget, "{}: the journal of a cut-short update names another file; removed", shown);
    remove_journal(journal);
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size < record->length) {
    LOG_WARN(kTarget, "{}: shorter than before its cut-short update ({} < {} bytes); left as it is",
             shown, size, record->length);
    remove_journal(journal);
    return;
  }
  if (size > record->length && whole_update_follows(*document, record->length, size)) {
    LOG_INFO(kTarget, "{}: a whole update follows the one that was cut short; left as it is", shown);
    remove_journal(journal);
    return;
  }
  if (size > record->length) {
    if (auto cut = document->set_len(record->length); !cut) {
      LOG_WARN(kTarget, "{}: could not take back an update that was cut short: {}", shown,
               cut.error().text());
      return;
    }
  }
  LOG_WARN(kTarget, "{}: took back an update that was cut short ({} bytes)", shown,
           size - record->length);
  remove_journal(journal);
}

}  // namespace quirepdf::cos
