#include "durable/journal_record.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "platform/record_file.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::durable {
namespace {

constexpr std::string_view kHeading = "quirepdf update journal 5\n";
// With the writer's host name rather than its machine, and without the file's birth.
constexpr std::string_view kHostHeading = "quirepdf update journal 4\n";
// One record to a slot file of its own, without the writer's boot.
constexpr std::string_view kSlotHeading = "quirepdf update journal 3\n";
// Beside the document, with the update's opening; and before that without it or a state.
constexpr std::string_view kBesideHeading = "quirepdf update journal 2\n";
constexpr std::string_view kFirstHeading = "quirepdf update journal\n";
static_assert(kHeading.size() == kHostHeading.size() && kHeading.size() == kSlotHeading.size() &&
              kHeading.size() == kBesideHeading.size());
// Given by journal_machine() where the system has no machine ID.
constexpr std::string_view kBootMachine = "boot-";
// Turned to "saved" or "ended", in place: saved once the update is complete, ended once it is
// on the disk or was cut back out.
constexpr std::string_view kBegun = "state begun\n";
constexpr std::string_view kSaved = "state saved\n";
constexpr std::string_view kEnded = "state ended\n";
static_assert(kBegun.size() == kEnded.size() && kBegun.size() == kSaved.size());
// The most bytes a journal beside a document held.
constexpr std::size_t kBesideLimit = 1024;

bool take_number(std::string_view& text, std::string_view key, std::uint64_t& value) {
  const auto fields = platform::take_record_line(text, key);
  if (!fields || fields->size() != 1) return false;
  const std::string_view digits = fields->front();
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && !digits.empty() && end == digits.data() + digits.size();
}

bool take_text(std::string_view& text, std::string_view key, std::string& value) {
  const auto fields = platform::take_record_line(text, key);
  if (!fields || fields->size() != 1) return false;
  value = std::string(fields->front());
  return true;
}

bool take_state(std::string_view& text, JournalRecord& record, bool saved_allowed) {
  if (text.starts_with(kEnded)) {
    record.ended = true;
  } else if (saved_allowed && text.starts_with(kSaved)) {
    record.saved = true;
  } else if (!text.starts_with(kBegun)) {
    return false;
  }
  text.remove_prefix(kBegun.size());
  return true;
}

bool take_identity(std::string_view& text, JournalRecord& record) {
  return take_number(text, "length", record.length) && take_number(text, "device", record.device) &&
         take_number(text, "inode", record.inode);
}

bool take_opening(std::string_view& text, JournalRecord& record) {
  const auto opening = platform::take_record_line(text, "opening");
  if (!opening || opening->size() != 1) return false;
  auto bytes = platform::bytes_of_hex(opening->front());
  if (!bytes || bytes->empty() || bytes->size() > kJournalOpeningSize) return false;
  record.opening = std::move(*bytes);
  return true;
}

// A text field written as "-" when empty.
bool take_optional_text(std::string_view& text, std::string_view key, std::string& value) {
  if (!take_text(text, key, value)) return false;
  if (value == "-") value.clear();
  return true;
}

std::string_view or_dash(const std::string& value) {
  return value.empty() ? std::string_view("-") : std::string_view(value);
}

// The record behind this version's heading.
std::optional<JournalRecord> parse_current(std::string_view text) {
  JournalRecord record;
  if (!take_state(text, record, true) || !take_identity(text, record) ||
      !take_optional_text(text, "born", record.born) || !take_opening(text, record) ||
      !take_optional_text(text, "machine", record.machine) ||
      !take_optional_text(text, "boot", record.boot) || !text.empty())
    return std::nullopt;
  return record;
}

// The record behind one of the earlier headings that carry a state, an opening and a host.
std::optional<JournalRecord> parse_with_host(std::string_view text, bool with_boot) {
  JournalRecord record;
  if (!take_state(text, record, with_boot) || !take_identity(text, record) ||
      !take_opening(text, record) || !take_text(text, "host", record.host))
    return std::nullopt;
  if (with_boot && !take_optional_text(text, "boot", record.boot)) return std::nullopt;
  if (!text.empty()) return std::nullopt;
  return record;
}

// The first line of a file, trimmed; empty unless it is one printable word.
std::string read_word(const char* path) {
  platform::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return {};
  std::string word = platform::read_at(fd.get(), 0, 64);
  while (!word.empty() && (word.back() == '\n' || word.back() == ' ')) word.pop_back();
  for (const char c : word)
    if (c <= ' ' || c > '~') return {};
  return word;
}

// The machine ID: 32 hexadecimal digits, "uninitialized" or nothing while the system is set up.
std::string read_machine_id() {
  std::string id = read_word("/etc/machine-id");
  const bool hex = id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
  return hex && id.find_first_not_of('0') != std::string::npos ? id : std::string();
}

}  // namespace

std::string journal_slot_bytes(const JournalRecord& record) {
  const std::string_view state = record.ended ? kEnded : record.saved ? kSaved : kBegun;
  std::string text = fmt::format(
      "{}{}length {}\ndevice {}\ninode {}\nborn {}\nopening {}\nmachine {}\nboot {}\n", kHeading,
      state, record.length, record.device, record.inode, or_dash(record.born),
      platform::hex_text(record.opening), or_dash(record.machine), or_dash(record.boot));
  // At most 26 + 12 + 3 * 28 + 5 + 32 + 521 + 8 + 42 + 42 bytes: a full opening, a birth of
  // two 20-digit numbers, and machine and boot IDs of 41 and 36.
  text.resize(kJournalSlotSize, '\0');
  return text;
}

std::optional<JournalRecord> parse_journal_slot(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  if (text.starts_with(kHeading)) return parse_current(text.substr(kHeading.size()));
  if (text.starts_with(kHostHeading)) return parse_with_host(text.substr(kHeading.size()), true);
  if (text.starts_with(kSlotHeading)) return parse_with_host(text.substr(kHeading.size()), false);
  return std::nullopt;
}

bool may_be_unended_slot(std::string_view bytes) {
  return (bytes.starts_with(kHeading) || bytes.starts_with(kHostHeading)) &&
         !bytes.substr(kHeading.size()).starts_with(kEnded);
}

bool may_be_unended_slot_of(std::string_view bytes, std::uint64_t inode) {
  if (!may_be_unended_slot(bytes)) return false;
  std::string_view text = bytes.substr(kHeading.size() + kBegun.size());
  JournalRecord record;
  return take_identity(text, record) && record.inode == inode;
}

std::optional<JournalRecord> parse_beside_journal(std::string_view bytes) {
  if (bytes.size() > kBesideLimit) return std::nullopt;
  if (bytes.starts_with(kBesideHeading))
    return parse_with_host(bytes.substr(kBesideHeading.size()), false);
  if (!bytes.starts_with(kFirstHeading)) return std::nullopt;
  // Length, device and inode alone: an update with no state but begun, and no opening.
  std::string_view text = bytes.substr(kFirstHeading.size());
  JournalRecord record;
  if (!take_identity(text, record) || !text.empty()) return std::nullopt;
  return record;
}

std::uint64_t journal_state_offset() { return kHeading.size(); }

std::string_view journal_begun_state() { return kBegun; }

std::string_view journal_saved_state() { return kSaved; }

std::string_view journal_ended_state() { return kEnded; }

std::string journal_host() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  std::string host = name.data();
  // One field on its line, whatever the system calls itself.
  for (char& c : host)
    if (c <= ' ' || c > '~') c = '_';
  return host;
}

const std::string& journal_machine() {
  static const std::string machine = [] {
    std::string id = read_machine_id();
    if (id.empty() && !journal_boot().empty()) id = std::string(kBootMachine) + journal_boot();
    return id;
  }();
  return machine;
}

bool is_boot_machine(std::string_view machine) { return machine.starts_with(kBootMachine); }

const std::string& journal_boot() {
  static const std::string boot = read_word("/proc/sys/kernel/random/boot_id");
  return boot;
}

std::string journal_born(int fd) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) == 0 &&
      (info.stx_mask & STATX_BTIME) != 0)
    return fmt::format("t{}.{:09}", info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
  // A generation is drawn afresh whenever the file system gives an inode to a new file.
  int generation = 0;
  if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
    return fmt::format("g{}", static_cast<unsigned>(generation));
  return {};
}

}  // namespace quirepdf::durable
