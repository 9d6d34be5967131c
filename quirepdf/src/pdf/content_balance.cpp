#include "pdf/content_balance.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "cos/decoded_stream.hpp"
#include "parse_state.hpp"
#include "pdf/page_attributes.hpp"
#include "platform/log.hpp"

namespace quirepdf::pdf {
namespace {

constexpr const char* kTarget = "quirepdf::pdf::pages";

// A byte-at-a-time scanner of content syntax that only acts on the operators "q", "Q" and
// "ID" (which starts an inline image's data, skipped up to its "EI").
class NestingScanner {
 public:
  // Byte by byte through `step`, but the long runs that change nothing (the bytes of a token,
  // a string, a comment) are passed over in tight loops: every page's content goes through here.
  void feed(std::span<const char> bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at != end) {
      switch (state_) {
        case State::Normal:
          // Tokens and the white space between them; a delimiter goes to `step`.
          while (at != end) {
            if (kRegular[*at]) {
              if (token_length_ < token_.size()) token_[token_length_] = static_cast<char>(*at);
              ++token_length_;
            } else if (is_whitespace(*at)) {
              // As `step` does: after "ID", this byte belongs to the operator, not the data.
              end_token();
              if (state_ != State::Normal) {
                ++at;
                break;
              }
            } else {
              break;
            }
            ++at;
          }
          break;
        case State::Literal: at = find_first_of(at, end, '(', ')', '\\'); break;
        case State::Name:
          while (at != end && kRegular[*at]) ++at;
          break;
        case State::Comment: at = find_first_of(at, end, '\n', '\r', '\r'); break;
        case State::Hex: at = find_first_of(at, end, '>', '>', '>'); break;
        default: break;
      }
      if (at == end) return;
      step(*at++);
    }
  }
  NestingSummary finish() {
    end_token();
    return summary_;
  }

 private:
  enum class State { Normal, Comment, Literal, LiteralEscape, Hex, AfterLess, Name, InlineData };

  // The first of the bytes `a`, `b` and `c` from `at` on, or `end`: text is mostly strings,
  // whose closing parenthesis is found 16 bytes at a time.
  static const unsigned char* find_first_of(const unsigned char* at, const unsigned char* end,
                                            unsigned char a, unsigned char b, unsigned char c) {
#if defined(__SSE2__)
    const __m128i want_a = _mm_set1_epi8(static_cast<char>(a));
    const __m128i want_b = _mm_set1_epi8(static_cast<char>(b));
    const __m128i want_c = _mm_set1_epi8(static_cast<char>(c));
    for (; end - at >= 16; at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i found =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, want_a), _mm_cmpeq_epi8(block, want_b)),
                       _mm_cmpeq_epi8(block, want_c));
      if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0)
        return at + std::countr_zero(mask);
    }
#endif
    while (at != end && *at != a && *at != b && *at != c) ++at;
    return at;
  }

  // The bytes of tokens, looked up rather than compared with every delimiter.
  static constexpr std::array<bool, 256> kRegular = [] {
    std::array<bool, 256> regular{};
    for (unsigned c = 0; c < regular.size(); ++c)
      regular[c] = is_regular(static_cast<unsigned char>(c));
    return regular;
  }();

  void step(unsigned char c) {
    switch (state_) {
      case State::Comment:
        if (c == '\n' || c == '\r') state_ = State::Normal;
        return;
      case State::Literal:
        if (c == '\\')
          state_ = State::LiteralEscape;
        else if (c == '(')
          ++string_depth_;
        else if (c == ')' && --string_depth_ == 0)
          state_ = State::Normal;
        return;
      case State::LiteralEscape: state_ = State::Literal; return;
      case State::Hex:
        if (c == '>') state_ = State::Normal;
        return;
      case State::AfterLess:
        // "<<" opens a dictionary, whose keys and values are read as any other syntax.
        state_ = c == '<' ? State::Normal : State::Hex;
        if (c == '>') state_ = State::Normal;
        return;
      case State::Name:
        if (kRegular[c]) return;
        state_ = State::Normal;
        break;
      case State::InlineData: inline_data(c); return;
      case State::Normal: break;
    }
    if (kRegular[c]) {
      if (token_length_ < token_.size()) token_[token_length_] = static_cast<char>(c);
      ++token_length_;
      return;
    }
    end_token();
    if (state_ == State::InlineData) {
      // The one white-space byte after "ID" belongs to the operator, not to the data.
      if (!is_whitespace(c)) inline_data(c);
      return;
    }
    switch (c) {
      case '%': state_ = State::Comment; break;
      case '(':
        state_ = State::Literal;
        string_depth_ = 1;
        break;
      case '<': state_ = State::AfterLess; break;
      case '/': state_ = State::Name; break;
      default: break;
    }
  }

  // Only "q", "Q" and "ID" act; most tokens end here with a test of their length.
  void end_token() {
    const std::size_t length = std::exchange(token_length_, 0);
    if (length == 1) {
      if (token_[0] == 'q') {
        ++depth_;
      } else if (token_[0] == 'Q') {
        --depth_;
        summary_.lowest = std::min(summary_.lowest, depth_);
      }
      summary_.net = depth_;
    } else if (length == 2 && token_[0] == 'I' && token_[1] == 'D') {
      state_ = State::InlineData;
      recent_ = {' ', ' ', ' '};
    }
  }

  // The data end at white space, "EI", and white space or a delimiter.
  void inline_data(unsigned char c) {
    if ((is_whitespace(c) || is_delimiter(c)) && recent_[2] == 'I' && recent_[1] == 'E' &&
        is_whitespace(recent_[0])) {
      state_ = State::Normal;
      step(c);
      return;
    }
    recent_ = {recent_[1], recent_[2], c};
  }

  State state_ = State::Normal;
  std::array<char, 2> token_{};
  std::size_t token_length_ = 0;
  std::uint64_t string_depth_ = 0;
  std::array<unsigned char, 3> recent_{};
  std::int64_t depth_ = 0;
  NestingSummary summary_;
};

// The summary of one stream, read to the end of its data.
platform::Result<NestingSummary> stream_nesting(cos::Document& document,
                                                const cos::Stream& stream) {
  NestingScanner scanner;
  auto read = cos::read_decoded(document, stream, std::numeric_limits<std::uint64_t>::max(),
                                [&](std::span<const char> piece) { scanner.feed(piece); });
  if (!read) return platform::fail(std::move(read.error()));
  return scanner.finish();
}

// The references in the page's /Contents, in drawing order. A lone stream comes with the
// object loaded to tell it from an array, so that it is not loaded (and copied) twice.
struct ContentReferences {
  std::vector<cos::Id> ids;
  cos::Object lone;  // the stream of a /Contents that refers to one; null otherwise
};

ContentReferences content_references(cos::Document& document, const PageStack& stack,
                                     const ContentBalanceCache& cache) {
  ContentReferences references;
  auto contents = lookup_page_key(document, stack, "Contents");
  if (!contents) return references;
  const cos::Array* array = contents->as_array();
  cos::Object target;
  if (const auto reference = contents->as_ref()) {
    // A stream read for an earlier page (shared by many): its summary is all that is needed.
    if (cache.is_read_stream(*reference)) {
      references.ids.push_back(*reference);
      return references;
    }
    // Not kept: the page's own content is read once, for its operators, and would otherwise
    // stay in the cache until the save, an object for every page.
    auto loaded = document.get_object_once(*reference);
    // An array is kept as before: many pages may share it, and the wrapper reads it again.
    if (loaded && loaded->as_array() != nullptr) loaded = document.get_object(*reference);
    if (!loaded) return references;
    target = std::move(*loaded);
    array = target.as_array();
    if (array == nullptr) {
      references.ids.push_back(*reference);
      references.lone = std::move(target);
      return references;
    }
  }
  if (array != nullptr)
    for (const cos::Object& item : *array)
      if (const auto reference = item.as_ref()) references.ids.push_back(*reference);
  return references;
}

}  // namespace

platform::Result<NestingSummary> content_nesting(cos::ByteReader& content) {
  NestingScanner scanner;
  std::array<char, 4096> buffer{};
  while (true) {
    auto count = content.read(buffer);
    if (!count) return platform::fail(std::move(count.error()));
    if (*count == 0) return scanner.finish();
    scanner.feed(std::span<const char>(buffer.data(), *count));
  }
}

platform::Result<ContentBalance> page_content_balance(cos::Document& document,
                                                      const PageStack& stack,
                                                      ContentBalanceCache& cache) {
  std::int64_t depth = 0;
  std::int64_t lowest = 0;
  ContentReferences references = content_references(document, stack, cache);
  for (const cos::Id reference : references.ids) {
    auto found = cache.by_stream.find(reference.index);
    if (found == cache.by_stream.end()) {
      platform::Result<cos::Object> object =
          references.lone.as_stream() != nullptr
              ? platform::Result<cos::Object>(std::move(references.lone))
              : document.get_object(reference);
      const cos::Stream* stream = object ? object->as_stream() : nullptr;
      // Not a stream: nothing that a viewer draws.
      if (stream == nullptr) continue;
      auto summary = stream_nesting(document, *stream);
      if (!summary) {
        LOG_WARN(kTarget, "the content stream {} cannot be read for its q and Q operators",
                 reference.text());
        return platform::fail(std::move(summary.error()),
                              fmt::format("the page's content stream {} cannot be read for "
                                          "its graphics states",
                                          reference.text()));
      }
      found = cache.by_stream
                  .emplace(reference.index,
                           ContentBalanceCache::ReadStream{*summary, reference.generation})
                  .first;
    }
    lowest = std::min(lowest, depth + found->second.summary.lowest);
    depth += found->second.summary.net;
  }
  const auto unmatched = static_cast<std::uint64_t>(-lowest);
  return ContentBalance{unmatched, static_cast<std::uint64_t>(depth - lowest)};
}

}  // namespace quirepdf::pdf
