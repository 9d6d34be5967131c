#include "cos/journal_judge.hpp"

#include <algorithm>
#include <cctype>

#include "parse_state.hpp"

namespace quirepdf::cos {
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

// Whether the bytes after the recorded length begin as the update that the journal's writer
// began: all of its recorded opening, or as much of it as the writer got written.
bool begins_as_recorded(const JournaledDocument& document, const JournalRecord& record) {
  const auto count = static_cast<std::size_t>(
      std::min<std::uint64_t>(document.size - record.length, record.opening.size()));
  const std::string begun = document.read(record.length, count);
  return begun.size() == count && record.opening.starts_with(begun);
}

}  // namespace

JournalVerdict judge_journal(const JournalRecord& record, std::string_view host,
                             const JournaledDocument& document) {
  using enum JournalAction;
  if (record.ended) return {Retire, "its update ended"};
  if (record.opening.empty())
    return {Retire, "an earlier version wrote it without the update's opening, which would tell "
                    "its update from a later one"};
  if (record.host != host) return {Leave, "its update was begun on another machine"};
  if (record.device != document.device || record.inode != document.inode)
    return {Retire, "it names another file"};
  if (!document.writable) return {Leave, "the document cannot be written to take it back"};
  if (document.size < record.length)
    return {Retire, "the document is shorter than before the update"};
  if (document.size == record.length) return {Retire, "the update never reached the document"};
  if (!begins_as_recorded(document, record))
    return {Retire, "the bytes behind the length before the update are not that update"};
  if (holds_whole_update(document, record.length))
    return {Retire, "a whole update follows the length before the update"};
  return {Cut, "the update was cut short"};
}

}  // namespace quirepdf::cos
