#include "durable/journal_judge.hpp"

#include <algorithm>
#include <cctype>

#include "parse_state.hpp"

namespace quirepdf::durable {
namespace {

// The bytes before an "%%EOF" that are looked at for a complete ending.
constexpr std::size_t kEndingWindow = 1024;
// The bytes read at a time while looking for a complete ending.
constexpr std::size_t kScanChunk = 64 * 1024;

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

// Whether the bytes of `document` from `length` to its end hold a complete update anywhere: an
// "%%EOF" behind "startxref" and an offset. The update of a writer that died has its ending
// only at its very end, so such bytes are a finished update (the writer's own, finished just
// before its death, or a later one saved behind a torn or finished update) and are kept.
bool holds_whole_update(const JournaledDocument& document, std::uint64_t length) {
  // A finished update ends the file: seen at once, without reading all of it.
  const std::uint64_t last =
      std::max(length, document.size - std::min<std::uint64_t>(document.size, kEndingWindow));
  const std::string tail = document.read(last, document.size - last);
  if (tail.size() != document.size - last || ends_as_whole_update(tail)) return true;

  constexpr std::string_view kEof = "%%EOF";
  std::string window;  // the last bytes of the chunk before, so that no ending is split
  for (std::uint64_t offset = length; offset < document.size;) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(document.size - offset, kScanChunk));
    const std::string chunk = document.read(offset, count);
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

// Whether the bytes after the recorded length begin with the whole of the update's recorded
// opening. A writer appends the opening in one write, so a torn update holds all of it; fewer
// bytes that match are as likely another file's.
bool begins_as_recorded(const JournaledDocument& document, const JournalRecord& record) {
  const std::size_t count = record.opening.size();
  return document.size - record.length >= count &&
         document.read(record.length, count) == record.opening;
}

// Whether the journal names this very file, not another that was given its inode. A birth
// tells it on any device, so a file system that comes back under another device number is
// still known; without one (earlier versions, file systems that tell none) the device must be
// the same.
bool names_this_file(const JournalRecord& record, const JournaledDocument& document) {
  if (record.inode != document.inode) return false;
  if (!record.born.empty()) return record.born == document.born;
  return record.device == document.device;
}

enum class Writer { Here, Elsewhere, Unknown };

// Where the journal's writer ran. A machine ID names one machine for good; a boot's ID, where a
// system has no machine ID, names one boot of it; a host name, which journals of earlier
// versions recorded, may have changed since with the network.
Writer where_written(const JournalRecord& record, const JudgingMachine& judge) {
  if (!record.machine.empty()) {
    if (record.machine == judge.machine) return Writer::Here;
    // An earlier boot of this very machine, or another machine that has no ID either.
    if (is_boot_machine(record.machine) && is_boot_machine(judge.machine)) return Writer::Unknown;
    return Writer::Elsewhere;
  }
  if (!record.boot.empty() && record.boot == judge.boot) return Writer::Here;
  if (!record.host.empty() && record.host == judge.host) return Writer::Here;
  return Writer::Unknown;
}

}  // namespace

JournalVerdict judge_journal(const JournalRecord& record, const JudgingMachine& judge,
                             const JournaledDocument& document) {
  using enum JournalAction;
  if (record.ended) return {Retire, "its update ended"};
  if (record.opening.empty())
    return {Retire,
            "an earlier version wrote it without the update's opening, which would tell "
            "its update from a later one"};
  if (!names_this_file(record, document)) return {Retire, "it names another file"};
  if (document.size < record.length)
    return {Retire, "the document is shorter than before the update"};
  if (document.size == record.length) return {Retire, "the update never reached the document"};
  if (!begins_as_recorded(document, record))
    return {Retire, "the bytes behind the length before the update are not that update"};
  if (holds_whole_update(document, record.length))
    return {Retire, "a whole update follows the length before the update"};
  switch (where_written(record, judge)) {
    case Writer::Here: break;
    case Writer::Elsewhere: return {Leave, "its update was begun on another machine"};
    case Writer::Unknown:
      return {Retire,
              "it cannot tell whether its update was begun on this machine, so it "
              "takes nothing back"};
  }
  if (!document.writable) return {Leave, "the document cannot be written to take it back"};
  return {Cut, "the update was cut short"};
}

JudgingMachine this_machine() { return {journal_machine(), journal_boot(), journal_host()}; }

}  // namespace quirepdf::durable
