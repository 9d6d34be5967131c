/*
 * Turns COS objects into a one-line canonical text and compares two such lines token by token.
 * append recurses through arrays, dictionaries and streams, and append_dictionary is declared
 * ahead because the two call each other. escaped is the one byte encoder for names, strings and
 * stream data. same_canonical splits both lines on spaces and lets two differing tokens pass only
 * when both parse as numbers of equal value.
 */
#include "oracle_canonical.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace quirepdf::testing {
namespace {

// Checks plain ASCII ranges rather than isalnum, so the result does not depend on the locale.
bool is_safe(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_';
}

std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_safe(byte)) {
      text.push_back(c);
    } else {
      // Two lowercase hex digits: byte 0x20 becomes "#20" and byte 0xE9 becomes "#e9".
      text += fmt::format("#{:02x}", byte);
    }
  }
  return text;
}

void append_dictionary(const cos::Dictionary& dictionary, std::string& text);

// Tries each kind in turn; an object that matches none of them prints as "null".
void append(const cos::Object& object, std::string& text) {
  if (const cos::Name* name = object.as_name()) {
    text += "/" + escaped(name->as_bytes());
  } else if (const std::string* bytes = object.as_string_bytes()) {
    text += "(" + escaped(*bytes) + ")";
  } else if (auto number = object.as_number()) {
    // The spelling comes from fmt's default formatting, which is why same_canonical compares
    // numbers by value and not by text.
    text += fmt::format("{}", *number);
  } else if (auto id = object.as_ref()) {
    text += fmt::format("ref:{}:{}", id->index, id->generation);
  } else if (const cos::Array* array = object.as_array()) {
    text += "[";
    // Every item is preceded by a space and the close is " ]", so "[ 1 2 ]" splits into separate
    // tokens; an empty array prints "[ ]".
    for (const cos::Object& item : *array) {
      text += " ";
      append(item, text);
    }
    text += " ]";
  } else if (const cos::Dictionary* dictionary = object.as_dictionary()) {
    append_dictionary(*dictionary, text);
  } else if (const cos::Stream* stream = object.as_stream()) {
    text += "stream ";
    append_dictionary(stream->dictionary, text);
    const auto* data = stream->source.as_in_memory();
    // Stream data is shown only when the caller has loaded it into memory beforehand.
    text += data != nullptr ? " data(" + escaped(data->bytes) + ")" : " data(not loaded)";
  } else if (object.kind() == cos::Object::Kind::True) {
    text += "true";
  } else if (object.kind() == cos::Object::Kind::False) {
    text += "false";
  } else {
    text += "null";
  }
}

// Our dictionaries keep Type and Subtype first; the canonical form is bytewise throughout.
void append_dictionary(const cos::Dictionary& dictionary, std::string& text) {
  // Entries whose value is null are skipped, so a key holding null reads the same as an absent
  // key.
  std::vector<const cos::Dictionary::Entry*> entries;
  for (const auto& entry : dictionary) {
    if (!entry.second.is_null()) entries.push_back(&entry);
  }
  // Sorting by raw key bytes puts /Length before /Type and any uppercase initial before a
  // lowercase one.
  std::sort(entries.begin(), entries.end(),
            [](const auto* a, const auto* b) { return a->first.as_bytes() < b->first.as_bytes(); });
  text += "<<";
  for (const auto* entry : entries) {
    text += " /" + escaped(entry->first.as_bytes()) + " ";
    append(entry->second, text);
  }
  text += " >>";
}

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> result;
  while (!line.empty()) {
    // find returns npos when no space is left, and min clamps that to the line's length so the
    // last token is taken whole.
    const std::size_t end = std::min(line.find(' '), line.size());
    // Runs of spaces give empty pieces, which are dropped here.
    if (end > 0) result.push_back(line.substr(0, end));
    // Clamped so that removing the final token, which has no trailing space, does not pass the end
    // of the line.
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  return result;
}

std::optional<double> number_value(std::string_view token) {
  // The character filter turns away tokens such as "/Name" or "ref:1:0", and also words that
  // strtod would accept, such as "inf", "nan" or hex like "0x1A".
  if (token.empty() || token.find_first_not_of("0123456789+-.eE") != std::string_view::npos) {
    return std::nullopt;
  }
  // Copied so that strtod gets a terminated string; a string_view carries no terminator.
  const std::string text(token);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole token must be consumed: for "1.5e" strtod stops after "1.5", and the token is
  // rejected.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string canonical_bytes(std::string_view bytes) { return escaped(bytes); }

std::string canonical_text(const cos::Object& object) {
  std::string text;
  append(object, text);
  return text;
}

::testing::AssertionResult same_canonical(std::string_view ours, std::string_view theirs) {
  const auto our_tokens = tokens(ours);
  const auto their_tokens = tokens(theirs);
  // The shared prefix is compared first, so a failure names the first differing token before any
  // difference in length is reported.
  const std::size_t common = std::min(our_tokens.size(), their_tokens.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (our_tokens[i] == their_tokens[i]) continue;
    const auto our_number = number_value(our_tokens[i]);
    const auto their_number = number_value(their_tokens[i]);
    // "1.50" against "1.5", or "-.5" against "-0.5", pass here.
    if (our_number && their_number && *our_number == *their_number) continue;
    return ::testing::AssertionFailure()
           << "token " << i << " differs: ours " << our_tokens[i] << ", qpdf's " << their_tokens[i]
           << "\n  ours:   " << ours << "\n  qpdf's: " << theirs;
  }
  if (our_tokens.size() != their_tokens.size()) {
    return ::testing::AssertionFailure()
           << "token counts differ\n  ours:   " << ours << "\n  qpdf's: " << theirs;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quirepdf::testing
