// Objects, sequences with references, arrays and dictionaries.
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "cos/parser.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

std::optional<ParsedObject> read_object(ParseState& state);
Array read_objects(ParseState& state, bool keep = true);

// A dictionary of more entries than this is filled in key order: filled in the order of the
// text, each entry would move every entry after it, and a file may list a million keys from
// the last to the first.
constexpr std::size_t kFillInKeyOrderFrom = 64;

// Calls `entry` with the places of each key and its value, in the order of the text: an object
// that is not a name is skipped on its own, and a last key without a value is dropped.
template <class Entry>
void for_each_entry(const std::vector<Object>& items, Entry&& entry) {
  constexpr const char* kTarget = "quirepdf::cos::dictionary";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Name* key = items[i].as_name();
    if (key == nullptr) {
      LOG_WARN(kTarget, "Dictionary key is not a name: {}", display_rendered(items[i]));
      continue;
    }
    if (i + 1 == items.size()) {
      LOG_WARN(kTarget, "Dictionary key has no value: {}", display_rendered(*key));
      break;
    }
    entry(i, i + 1);
    ++i;
  }
}

// The entries of `items` in the dictionary; of a key given twice, the last value.
void fill_dictionary(Dictionary& dictionary, std::vector<Object>& items) {
  const auto insert = [&](std::size_t key, std::size_t value) {
    dictionary.insert(*items[key].as_name(), std::move(items[value]));
  };
  if (items.size() < 2 * kFillInKeyOrderFrom) {
    for_each_entry(items, insert);
    return;
  }
  std::vector<std::pair<std::size_t, std::size_t>> entries;
  entries.reserve(items.size() / 2);
  for_each_entry(items,
                 [&](std::size_t key, std::size_t value) { entries.emplace_back(key, value); });
  // Stable, so that the last of equal keys is inserted last and its value kept.
  std::ranges::stable_sort(entries, [&](const auto& a, const auto& b) {
    return compare_name_bytes(items[a.first].as_name()->as_bytes(),
                              items[b.first].as_name()->as_bytes()) < 0;
  });
  for (const auto& [key, value] : entries) insert(key, value);
}

Array read_array(ParseState& state) {
  constexpr const char* kTarget = "quirepdf::cos::array";
  LOG_TRACE(kTarget, "{}: Parsed [", state.position_text());
  if (!state.enter_nesting()) return {};
  state.advance();
  Array array = read_objects(state, state.keeps_arrays());
  state.leave_nesting();
  if (state.peek_is(']')) {
    LOG_TRACE(kTarget, "{}: Parsed ]", state.position_text());
    state.advance();
  } else if (!state.failure()) {
    LOG_WARN(kTarget, "{}: Array unexpectedly ended.", state.position_text());
  }
  return array;
}

// Entered at the second "<" of "<<".
Dictionary read_dictionary(ParseState& state) {
  constexpr const char* kTarget = "quirepdf::cos::dictionary";
  LOG_TRACE(kTarget, "{}: Parsed <<", state.position_text());
  if (!state.enter_nesting()) return {};
  state.advance();
  Array objects = read_objects(state);
  state.leave_nesting();

  Dictionary dictionary;
  auto& items = objects.items();
  // The entries, and for a large dictionary the order in which they are filled (twice over
  // while it is sorted).
  const std::size_t entries = items.size() / 2;
  const std::size_t order =
      entries < kFillInKeyOrderFrom ? 0 : 2 * entries * 2 * sizeof(std::size_t);
  if (!state.within_memory(entries * sizeof(Dictionary::Entry) + order)) return dictionary;
  dictionary.reserve(entries);
  fill_dictionary(dictionary, items);

  if (state.peek_is('>')) {
    state.advance();
    if (state.peek_is('>')) {
      LOG_TRACE(kTarget, "{}: Parsed >>", state.position_text());
      state.advance();
      return dictionary;
    }
  }
  if (!state.failure())
    LOG_WARN(kTarget, "{}: Dictionary unexpectedly ended.", state.position_text());
  return dictionary;
}

std::optional<ParsedObject> read_object(ParseState& state) {
  const auto c = state.peek();
  if (!c) return std::nullopt;
  switch (*c) {
    case '(': return ParsedObject{Object::parens_string(parse_literal_string(state)), false};
    case '+':
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': return parse_number(state);
    case '/': return ParsedObject{parse_name(state), false};
    case '<':
      state.advance();
      if (state.peek_is('<')) return ParsedObject{read_dictionary(state), false};
      return ParsedObject{Object::hex_string(parse_hex_string(state)), false};
    case '[': return ParsedObject{read_array(state), false};
    case 'f': expect_keyword(state, "false"); return ParsedObject{Object::boolean(false), false};
    case 'n': expect_keyword(state, "null"); return ParsedObject{Object::null(), false};
    case 't': expect_keyword(state, "true"); return ParsedObject{Object::boolean(true), false};
    default: return std::nullopt;
  }
}

// "N G R" taken at once from the read-ahead, as the token readers would take it: the kids of
// page trees and most entries of large arrays. Anything else, a triple that the read-ahead
// cuts, or tracing (which logs every token) leaves it to the token readers.
std::optional<Id> read_reference(ParseState& state) {
  const std::string_view bytes = state.buffered();
  std::size_t at = 0;
  // A run of digits that a byte outside any token ends, as parse_number reads an integer.
  const auto integer = [&](std::uint64_t limit) -> std::optional<std::uint64_t> {
    constexpr std::size_t kMaxDigits = 10;
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < kMaxDigits)
      value = value * 10 + static_cast<std::uint64_t>(bytes[at++] - '0');
    if (at == start || at == bytes.size() || is_regular(static_cast<unsigned char>(bytes[at])))
      return std::nullopt;
    return std::min(value, limit);
  };
  const auto spaces = [&] {
    const std::size_t start = at;
    while (at < bytes.size() && is_whitespace(static_cast<unsigned char>(bytes[at]))) ++at;
    return at > start;
  };
  const auto index = integer(std::numeric_limits<std::uint32_t>::max());
  if (!index || !spaces()) return std::nullopt;
  const auto generation = integer(std::numeric_limits<std::uint16_t>::max());
  if (!generation || !spaces()) return std::nullopt;
  const std::size_t keyword = at;
  if (at + 1 >= bytes.size() || bytes[at] != 'R' ||
      is_regular(static_cast<unsigned char>(bytes[at + 1])))
    return std::nullopt;
  state.consume_buffered(keyword + 1, keyword);
  return Id{static_cast<std::uint32_t>(*index), static_cast<std::uint16_t>(*generation)};
}

// Unless `keep`, only the last two objects are kept at any time (an "R" after them makes them a
// reference), and none at the end.
Array read_objects(ParseState& state, bool keep) {
  constexpr std::size_t kSkimmedHeld = 64;
  Array objects;
  // Most dictionaries and arrays hold a few entries: one allocation instead of four.
  objects.items().reserve(8);
  std::size_t trailing_integers = 0;
  const bool tracing = platform::log::enabled(platform::log::Level::Trace);
  // Checked for each object, and before the list doubles: one list may hold millions.
  const auto within_memory = [&] {
    const auto& items = objects.items();
    if (platform::request_memory_exceeded() || items.size() == items.capacity()) [[unlikely]]
      return state.within_memory(2 * items.capacity() * sizeof(Object));
    return true;
  };
  while (true) {
    if (!keep && objects.size() >= kSkimmedHeld) {
      auto& items = objects.items();
      items.erase(items.begin(), items.end() - 2);
    }
    state.skip_whitespace();
    if (const auto c = state.peek(); !tracing && c && *c >= '0' && *c <= '9') {
      if (const auto reference = read_reference(state)) {
        objects.push(Object(*reference));
        trailing_integers = 0;
        if (!within_memory()) break;
        continue;
      }
    }
    if (state.peek_is('R')) {
      expect_keyword(state, "R");
      if (trailing_integers >= 2) {
        auto& items = objects.items();
        const double generation = *items.back().as_number();
        items.pop_back();
        const double index = *items.back().as_number();
        items.pop_back();
        const Id id{platform::saturating_cast<std::uint32_t>(index),
                    platform::saturating_cast<std::uint16_t>(generation)};
        LOG_TRACE("quirepdf::cos::array", "constructed reference {}", id.text());
        items.emplace_back(id);
      } else {
        LOG_WARN("quirepdf::cos::array", "{}: Expected 2 integers to precede R",
                 state.position_text());
      }
      trailing_integers = 0;
      continue;
    }
    auto parsed = read_object(state);
    if (!parsed) break;
    trailing_integers = parsed->is_integer ? trailing_integers + 1 : 0;
    objects.push(std::move(parsed->object));
    if (!within_memory()) break;
  }
  if (!keep) return {};
  return objects;
}

template <class T>
ParseResult<T> unless_failed(ParseState& state, T value) {
  if (state.failure()) return std::unexpected(*state.failure());
  return value;
}

}  // namespace

ParseResult<std::optional<ParsedObject>> parse_object(ParseState& state) {
  return unless_failed(state, read_object(state));
}

ParseResult<Array> parse_objects(ParseState& state) {
  return unless_failed(state, read_objects(state));
}

Array parse_objects_until_failure(ParseState& state) { return read_objects(state); }

ParseResult<IndirectObject> parse_indirect_object(ParseState& state) {
  constexpr const char* kTarget = "quirepdf::cos";
  const auto read_integer = [&](const char* warning) -> std::optional<double> {
    state.skip_whitespace();
    const ParsedObject number = parse_number(state);
    if (number.is_integer) return number.object.as_number();
    LOG_WARN(kTarget, "{}: {}", state.position_text(), warning);
    return std::nullopt;
  };

  const auto index = read_integer("Expected an object number");
  const auto generation = read_integer("Expected a generation number");
  const Id id{platform::saturating_cast<std::uint32_t>(index.value_or(0)),
              platform::saturating_cast<std::uint16_t>(generation.value_or(0))};

  state.skip_whitespace();
  expect_keyword(state, "obj");
  Array objects = read_objects(state);
  if (state.failure()) return std::unexpected(*state.failure());
  if (objects.empty()) {
    LOG_WARN(kTarget, "{}: Expected an object", state.position_text());
    return std::unexpected(platform::IoError(platform::IoErrorKind::InvalidInput));
  }
  if (objects.size() > 1)
    LOG_WARN(kTarget, "{}: Expected one object, found {}", state.position_text(), objects.size());
  Object object = std::move(objects.items().back());

  state.skip_whitespace();
  if (state.peek_is('s')) {
    expect_keyword(state, "stream");
    if (state.peek_is('\r')) {
      state.advance();
      // "stream" and a lone CR: the data starts right here, not one byte later.
      if (auto* dictionary = object.as_dictionary(); dictionary && !state.peek_is('\n')) {
        Stream stream{std::move(*dictionary), StreamSource::file(state.position())};
        return unless_failed(state, IndirectObject{id, Object(std::move(stream))});
      }
    }
    if (auto* dictionary = object.as_dictionary()) {
      Stream stream{std::move(*dictionary), StreamSource::file(state.position() + 1)};
      return unless_failed(state, IndirectObject{id, Object(std::move(stream))});
    }
    LOG_WARN(kTarget, "{}: stream keyword followed object that wasn't a dictionary",
             state.position_text());
  }
  state.skip_whitespace();
  expect_keyword(state, "endobj");
  return unless_failed(state, IndirectObject{id, std::move(object)});
}

ParseResult<Dictionary> parse_trailer(ParseState& state) {
  state.skip_whitespace();
  expect_keyword(state, "trailer");
  state.skip_whitespace();
  if (state.peek_is('<')) {
    state.advance();
    if (state.peek_is('<')) return unless_failed(state, read_dictionary(state));
  }
  if (state.failure()) return std::unexpected(*state.failure());
  LOG_WARN("quirepdf::cos", "{}: Expected trailer dictionary", state.position_text());
  return std::unexpected(platform::IoError(platform::IoErrorKind::InvalidInput));
}

}  // namespace quirepdf::cos
