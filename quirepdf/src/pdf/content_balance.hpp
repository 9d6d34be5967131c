#pragma once
// How a page's content nests its graphics state operators: the "Q" that restore a state no
// "q" of the same content saved, and the "q" left open at its end. A wrapper that opens as
// many more states before the content, and closes as many after it, keeps its own graphics
// state whatever the content does.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "cos/byte_reader.hpp"
#include "cos/document.hpp"
#include "pdf/page_tree.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

struct ContentBalance {
  std::uint64_t unmatched_restores = 0;
  std::uint64_t unclosed_saves = 0;
  friend bool operator==(const ContentBalance&, const ContentBalance&) = default;
};

// The nesting of one content stream, as its parts combine: `lowest` is the lowest depth
// reached (0 or below) counted from its start, `net` the depth at its end.
struct NestingSummary {
  std::int64_t lowest = 0;
  std::int64_t net = 0;
};

// Reads decoded content operator by operator (strings, names, comments, dictionaries and the
// data of inline images are skipped, not searched) and sums up its nesting.
platform::Result<NestingSummary> content_nesting(cos::ByteReader& content);

// The streams read for one request: a stream shared by many pages is read once, and all of
// them together decode at most `budget` bytes.
struct ContentBalanceCache {
  explicit ContentBalanceCache(std::uint64_t budget) : bytes_left(budget) {}
  struct ReadStream {
    NestingSummary summary;
    std::uint16_t generation = 0;  // of the reference it was loaded by
  };
  std::unordered_map<std::uint32_t, ReadStream> by_stream;  // by object number
  std::uint64_t bytes_left;

  // Whether `id` was loaded as a stream and read: a page whose /Contents refers to it needs
  // it neither loaded again to be told from an array, nor kept in the document's cache.
  bool is_read_stream(cos::Id id) const {
    const auto found = by_stream.find(id.index);
    return found != by_stream.end() && found->second.generation == id.generation;
  }
};

// The balance of the page's content (all its streams read as one). Nothing when the content
// cannot be read whole within the cache's budget: the caller then wraps it as if it balanced.
std::optional<ContentBalance> page_content_balance(cos::Document& document, const PageStack& stack,
                                                   ContentBalanceCache& cache);

}  // namespace quirepdf::pdf
