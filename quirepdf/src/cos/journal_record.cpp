#include "cos/journal_record.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "platform/record_file.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::cos {
namespace {

constexpr std::string_view kHeading = "quirepdf update journal 4\n";
// One record to a slot file of its own, without the writer's boot.
constexpr std::string_view kSlotHeading = "quirepdf update journal 3\n";
// Beside the document, with the update's opening; and before that without it or a state.
constexpr std::string_view kBesideHeading = "quirepdf update journal 2\n";
constexpr std::string_view kFirstHeading = "quirepdf update journal\n";
static_assert(kHeading.size() == kSlotHeading.size() && kHeading.size() == kBesideHeading.size());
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
  return take_number(text, "length", record.length) &&
         take_number(text, "device", record.device) && take_number(text, "inode", record.inode);
}

bool take_opening(std::string_view& text, JournalRecord& record) {
  const auto opening = platform::take_record_line(text, "opening");
  if (!opening || opening->size() != 1) return false;
  auto bytes = platform::bytes_of_hex(opening->front());
  if (!bytes || bytes->empty() || bytes->size() > kJournalOpeningSize) return false;
  record.opening = std::move(*bytes);
  return true;
}

// The record behind one of the headings that carry a state, an opening and a host.
std::optional<JournalRecord> parse_full(std::string_view text, bool with_boot) {
  JournalRecord record;
  if (!take_state(text, record, with_boot) || !take_identity(text, record) ||
      !take_opening(text, record) || !take_text(text, "host", record.host))
    return std::nullopt;
  if (with_boot && !take_text(text, "boot", record.boot)) return std::nullopt;
  if (!text.empty()) return std::nullopt;
  return record;
}

std::string read_boot_id() {
  platform::UniqueFd fd(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return {};
  std::string id = platform::read_at(fd.get(), 0, 64);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  for (const char c : id)
    if (c <= ' ' || c > '~') return {};
  return id;
}

}  // namespace

std::string journal_slot_bytes(const JournalRecord& record) {
  const std::string_view state = record.ended ? kEnded : record.saved ? kSaved : kBegun;
  std::string text = fmt::format(
      "{}{}length {}\ndevice {}\ninode {}\nopening {}\nhost {}\nboot {}\n", kHeading, state,
      record.length, record.device, record.inode, platform::hex_text(record.opening), record.host,
      record.boot.empty() ? "-" : record.boot);
  // At most 26 + 12 + 3 * 28 + 521 + 261 + 42 bytes: a full opening, a host name of 255 and a
  // boot id of 36.
  text.resize(kJournalSlotSize, '\0');
  return text;
}

std::optional<JournalRecord> parse_journal_slot(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  const bool current = text.starts_with(kHeading);
  if (!current && !text.starts_with(kSlotHeading)) return std::nullopt;
  auto record = parse_full(text.substr(kHeading.size()), current);
  if (record && record->boot == "-") record->boot.clear();
  return record;
}

bool may_be_unended_slot(std::string_view bytes) {
  return bytes.starts_with(kHeading) && !bytes.substr(kHeading.size()).starts_with(kEnded);
}

bool may_be_unended_slot_of(std::string_view bytes, std::uint64_t device, std::uint64_t inode) {
  if (!may_be_unended_slot(bytes)) return false;
  std::string_view text = bytes.substr(kHeading.size() + kBegun.size());
  JournalRecord record;
  return take_identity(text, record) && record.device == device && record.inode == inode;
}

std::optional<JournalRecord> parse_beside_journal(std::string_view bytes) {
  if (bytes.size() > kBesideLimit) return std::nullopt;
  if (bytes.starts_with(kBesideHeading))
    return parse_full(bytes.substr(kBesideHeading.size()), false);
  if (!bytes.starts_with(kFirstHeading)) return std::nullopt;
  // Length, device and inode alone: an update with no state but begun, and no opening.
  std::string_view text = bytes.substr(kFirstHeading.size());
  JournalRecord record;
  if (!take_identity(text, record) || !text.empty()) return std::nullopt;
  return record;
}

std::uint64_t journal_state_offset() { return kHeading.size(); }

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

const std::string& journal_boot() {
  static const std::string boot = read_boot_id();
  return boot;
}

}  // namespace quirepdf::cos
