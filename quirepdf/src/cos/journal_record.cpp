#include "cos/journal_record.hpp"

#include <unistd.h>

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "platform/record_file.hpp"

namespace quirepdf::cos {
namespace {

constexpr std::string_view kHeading = "quirepdf update journal 3\n";
// Turned to "ended", in place, when the update is complete or was cut back out.
constexpr std::string_view kBegun = "state begun\n";
constexpr std::string_view kEnded = "state ended\n";
static_assert(kBegun.size() == kEnded.size());

bool take_number(std::string_view& text, std::string_view key, std::uint64_t& value) {
  const auto fields = platform::take_record_line(text, key);
  if (!fields || fields->size() != 1) return false;
  const std::string_view digits = fields->front();
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && !digits.empty() && end == digits.data() + digits.size();
}

}  // namespace

std::string journal_slot_bytes(const JournalRecord& record) {
  std::string text =
      fmt::format("{}{}length {}\ndevice {}\ninode {}\nopening {}\nhost {}\n", kHeading,
                  record.ended ? kEnded : kBegun, record.length, record.device, record.inode,
                  platform::hex_text(record.opening), record.host);
  // At most 26 + 12 + 3 * 28 + 521 + 261 bytes: a full opening and a host name of 255.
  text.resize(kJournalSlotSize, '\0');
  return text;
}

std::optional<JournalRecord> parse_journal_slot(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  if (!text.starts_with(kHeading)) return std::nullopt;
  text.remove_prefix(kHeading.size());
  JournalRecord record;
  if (text.starts_with(kEnded)) {
    record.ended = true;
  } else if (!text.starts_with(kBegun)) {
    return std::nullopt;
  }
  text.remove_prefix(kBegun.size());
  if (!take_number(text, "length", record.length) || !take_number(text, "device", record.device) ||
      !take_number(text, "inode", record.inode))
    return std::nullopt;
  const auto opening = platform::take_record_line(text, "opening");
  if (!opening || opening->size() != 1) return std::nullopt;
  auto bytes_opened = platform::bytes_of_hex(opening->front());
  if (!bytes_opened || bytes_opened->empty() || bytes_opened->size() > kJournalOpeningSize)
    return std::nullopt;
  record.opening = std::move(*bytes_opened);
  const auto host = platform::take_record_line(text, "host");
  if (!host || host->size() != 1 || !text.empty()) return std::nullopt;
  record.host = std::string(host->front());
  return record;
}

std::uint64_t journal_state_offset() { return kHeading.size(); }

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

}  // namespace quirepdf::cos
