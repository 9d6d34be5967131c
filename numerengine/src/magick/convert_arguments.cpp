/*
 * Splits an option script into the arguments of one convert command. split_words cuts the text at
 * blanks and line breaks into Words, and read_quoted reads each quoted one. convert_arguments then
 * gives each word either its unescaped text (unquoted words and file names) or its text with its
 * escapes kept, and appends "null:". The first quoted word is the image, and a quoted word after
 * an unquoted "-font" or "-write" is also a file.
 */
#include "magick/convert_arguments.hpp"

#include <algorithm>

namespace numerengine::magick {
namespace {

struct Word {
  std::string as_written;  // a quoted word's text between its quotes, escapes kept
  // Each escape resolved: \n and \r become line breaks, and any other escaped byte stays without
  // its backslash. For an unquoted word it equals as_written.
  std::string unescaped;
  bool quoted = false;
};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

platform::IoError invalid(std::string message) {
  return platform::IoError(platform::IoErrorKind::InvalidData, std::move(message));
}

// Reads the quoted word that starts at `at` (its opening quote) and moves `at` past it.
std::expected<Word, platform::IoError> read_quoted(std::string_view script, std::size_t& at) {
  Word word{{}, {}, true};
  for (++at; at < script.size(); ++at) {
    const char c = script[at];
    if (c == '"') {
      ++at;
      // A closing quote must end the word: "a"b fails, while "a" b or "a" at the end passes.
      if (at < script.size() && !is_separator(script[at]))
        return std::unexpected(invalid("a quoted script argument runs into the next one"));
      return word;
    }
    if (c != '\\') {
      word.as_written += c;
      word.unescaped += c;
      continue;
    }
    // A backslash as the script's last byte leaves the loop, so it is reported as an unclosed
    // quote.
    if (++at == script.size()) break;
    const char escaped = script[at];
    word.as_written += '\\';
    word.as_written += escaped;
    // For example, \n adds two bytes to as_written and one newline to unescaped, and \" adds a
    // bare quote to unescaped.
    word.unescaped += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
  }
  return std::unexpected(invalid("a quoted script argument is not closed"));
}

std::expected<std::vector<Word>, platform::IoError> split_words(std::string_view script) {
  // Checked once over the whole text, before any splitting.
  if (script.find('\0') != std::string_view::npos)
    return std::unexpected(invalid("the script holds a NUL byte, which no argument can carry"));
  std::vector<Word> words;
  std::size_t at = 0;
  while (true) {
    while (at < script.size() && is_separator(script[at])) ++at;
    // Trailing blanks end the loop here too, so an empty or all-blank script yields no words.
    if (at == script.size()) return words;
    if (script[at] == '"') {
      auto word = read_quoted(script, at);
      if (!word) return std::unexpected(std::move(word.error()));
      words.push_back(std::move(*word));
      continue;
    }
    const std::size_t start = at;
    while (at < script.size() && !is_separator(script[at])) {
      // For example, a"b is rejected here, not split.
      if (script[at] == '"')
        return std::unexpected(invalid("a quote inside an unquoted script argument"));
      ++at;
    }
    std::string text(script.substr(start, at - start));
    words.push_back(Word{text, text, false});
  }
}

// The first quoted word (`image`) is the image; settings may come before it ("-limit disk 100").
bool names_a_file(const std::vector<Word>& words, std::size_t index, std::size_t image) {
  if (index == image) return true;
  // The first word has no option before it.
  if (index == 0) return false;
  const Word& option = words[index - 1];
  // Only an unquoted option counts, so a quoted "-font" does not make the next word a file.
  return !option.quoted && (option.unescaped == "-font" || option.unescaped == "-write");
}

}  // namespace

std::expected<std::vector<std::string>, platform::IoError> convert_arguments(
    std::string_view script) {
  auto words = split_words(script);
  if (!words) return std::unexpected(std::move(words.error()));
  std::vector<std::string> arguments;
  // One more than the words for the appended "null:".
  arguments.reserve(words->size() + 1);
  // The index of the first quoted word, or words->size() when there is none, which matches no
  // index below.
  const std::size_t image = static_cast<std::size_t>(
      std::find_if(words->begin(), words->end(), [](const Word& word) { return word.quoted; }) -
      words->begin());
  for (std::size_t i = 0; i < words->size(); ++i) {
    const Word& word = (*words)[i];
    const bool file = !word.quoted || names_a_file(*words, i, image);
    arguments.push_back(file ? word.unescaped : word.as_written);
  }
  arguments.push_back("null:");
  return arguments;
}

}  // namespace numerengine::magick
