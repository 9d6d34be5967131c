#pragma once
// How a page's content nests its graphics state operators: the "Q" that restore a state no
// "q" of the same content saved, and the "q" left open at its end. A wrapper that opens as
// many more states before the content, and closes as many after it, keeps its own graphics
// state whatever the content does.
#include <cstdint>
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

// The streams read for one request: a stream shared by many pages is read once.
struct ContentBalanceCache {
  struct ReadStream {
    NestingSummary summary;
    std::uint16_t generation = 0;  // of the reference it was loaded by
  };
  std::unordered_map<std::uint32_t, ReadStream> by_stream;  // by object number

  // Whether `id` was loaded as a stream and read: a page whose /Contents refers to it needs
  // it neither loaded again to be told from an array, nor kept in the document's cache.
  bool is_read_stream(cos::Id id) const {
    const auto found = by_stream.find(id.index);
    return found != by_stream.end() && found->second.generation == id.generation;
  }
};

// The balance of the page's content (all its streams read as one, each decoded piece by piece
// however long). Fails when a content stream's filters cannot be set up or its data cannot be
// reached: a wrapper that guessed would leave the stamp in the content's graphics state.
platform::Result<ContentBalance> page_content_balance(cos::Document& document,
                                                      const PageStack& stack,
                                                      ContentBalanceCache& cache);

}  // namespace quirepdf::pdf
