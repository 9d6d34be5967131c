/*
 * Turns an engine's error note into lines a user reads. UserWords splits the note at line feeds
 * and trims each line. It drops any line the Is* tests mark as the engine's own, then applies
 * CutErrorNumbers, CutTypeMismatch and MillisecondsToSeconds in that order, trims again and makes
 * a sentence of what is left. Duplicates are judged after these rewrites, so two lines that differ
 * only in an os error number count once.
 */
#include "errors/user_words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace numdesk {
namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks include '\r'. This strips the carriage return that stays on each line when UserWords
// splits "\r\n" lines at '\n'.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "save_changes()", "access(/a.pdf, W_OK)", "cos::load(...)": the whole line is a call.
bool IsCall(std::string_view line) {
  // `name` spans the leading identifier, with dots and colons allowed as in "cos::load". In "Disk
  // full (retry)" it stops at the space, so that line is kept.
  std::size_t name = 0;
  while (name < line.size() && (IsWordChar(line[name]) || line[name] == ':' || line[name] == '.'))
    ++name;
  return name > 0 && name < line.size() && line[name] == '(' && line.back() == ')';
}

// "Call save() instead of save_changes()": a function named in a sentence.
bool NamesFunction(std::string_view line) {
  for (std::size_t at = line.find("()"); at != std::string_view::npos; at = line.find("()", at + 1))
    if (at > 0 && IsWordChar(line[at - 1])) return true;
  return false;
}

// The engine's text form of an error message: "error_code: Corrupt".
bool IsMessageText(std::string_view line) { return line.starts_with("error_code:"); }

// "write_changes": one name of the code's own.
bool IsCodeName(std::string_view line) {
  // Needs an underscore and nothing but word characters and colons: "write_changes" goes, while
  // "disk full" and "file_a.pdf" stay.
  return line.find('_') != std::string_view::npos &&
         std::ranges::all_of(line, [](char c) { return IsWordChar(c) || c == ':'; });
}

// Cuts " (os error 13)" wherever it stands.
void CutErrorNumbers(std::string& line) {
  constexpr std::string_view kOpen = " (os error ";
  // After an erase the search resumes at the same spot; a match not closed by ')' is skipped by
  // resuming past its digits. "Denied (os error 13)" becomes "Denied".
  for (std::size_t at = line.find(kOpen); at != std::string::npos; at = line.find(kOpen, at)) {
    std::size_t end = at + kOpen.size();
    while (end < line.size() && IsDigit(line[end])) ++end;
    if (end < line.size() && line[end] == ')')
      line.erase(at, end + 1 - at);
    else
      at = end;
  }
}

// "Error while reading /Length: Type mismatch. Expected u64, found null." keeps what comes
// before the mismatch, which names what was being read.
void CutTypeMismatch(std::string& line) {
  const std::size_t at = line.find("Type mismatch.");
  if (at == std::string::npos) return;
  // Trailing spaces and colons go with it, so "Error while reading /Length: Type mismatch..." ends
  // as "Error while reading /Length". A line that starts with the mismatch becomes empty, and
  // UserWords drops it.
  line.erase(at);
  while (!line.empty() && (line.back() == ' ' || line.back() == ':')) line.pop_back();
}

// "within 30000 ms" reads "within 30 seconds".
void MillisecondsToSeconds(std::string& line) {
  constexpr std::string_view kUnit = " ms";
  for (std::size_t at = line.find(kUnit); at != std::string::npos; at = line.find(kUnit, at + 1)) {
    const std::size_t end = at + kUnit.size();
    // Skips a unit that runs on into a word, such as " msg".
    if (end < line.size() && IsWordChar(line[end])) continue;
    std::size_t begin = at;
    while (begin > 0 && IsDigit(line[begin - 1])) --begin;
    // Needs at least one digit that is not glued to a word, so "x30 ms" stays. The 15-digit limit
    // below keeps std::stoll within long long.
    if (begin == at || (begin > 0 && IsWordChar(line[begin - 1]))) continue;
    const std::string count = line.substr(begin, at - begin);
    if (count.size() > 15) continue;
    const std::string seconds = SecondsText(std::chrono::milliseconds(std::stoll(count)));
    line.replace(begin, end - begin, seconds);
    // The next search starts just past the replacement: "30000 ms" becomes "30 seconds", and
    // scanning resumes after "seconds".
    at = begin + seconds.size() - 1;
  }
}

// The caller passes a non-empty line. Only ASCII a to z is capitalised.
void MakeSentence(std::string& line) {
  if (line.front() >= 'a' && line.front() <= 'z')
    line.front() = static_cast<char>(line.front() - 'a' + 'A');
  const char last = line.back();
  if (last != '.' && last != '!' && last != '?') line += '.';
}

}  // namespace

std::string SecondsText(std::chrono::milliseconds time) {
  const auto count = time.count();
  // 1000 gives the singular and 30000 gives "30 seconds". 2500 is not whole, so {:g} writes "2.5
  // seconds".
  if (count == 1000) return "1 second";
  if (count % 1000 == 0) return fmt::format("{} seconds", count / 1000);
  return fmt::format("{:g} seconds", static_cast<double>(count) / 1000.0);
}

std::string UserWords(std::string_view note) {
  std::vector<std::string> kept;
  while (!note.empty()) {
    const std::size_t end = note.find('\n');
    std::string_view raw = note.substr(0, end);
    note = end == std::string_view::npos ? std::string_view() : note.substr(end + 1);
    std::string_view trimmed = Trimmed(raw);
    if (trimmed.empty() || IsCall(trimmed) || NamesFunction(trimmed) || IsMessageText(trimmed) ||
        IsCodeName(trimmed))
      continue;
    std::string line(trimmed);
    CutErrorNumbers(line);
    CutTypeMismatch(line);
    MillisecondsToSeconds(line);
    line = std::string(Trimmed(line));
    if (line.empty()) continue;
    MakeSentence(line);
    // Lines are kept in first-seen order, so the outermost cause stays first.
    if (std::ranges::find(kept, line) == kept.end()) kept.push_back(std::move(line));
  }
  std::string text;
  for (const std::string& line : kept) text += line + "\r\n";
  return text;
}

}  // namespace numdesk
