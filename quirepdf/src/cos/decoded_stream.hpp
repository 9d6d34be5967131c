#pragma once
// A stream of an open document read through its filters, piece by piece, without holding it.
#include <cstdint>
#include <functional>
#include <span>

#include "cos/document.hpp"
#include "cos/object.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// Hands the stream's decoded data to `sink` in pieces and returns how many bytes it gave, at
// most `limit`; data beyond the limit give false in `within`. Data that stop decoding part of
// the way end there, as a reader of the content would stop. Fails when the stream's filters
// cannot be set up or its data cannot be reached.
struct DecodedSize {
  std::uint64_t bytes = 0;
  bool within = true;
};
platform::Result<DecodedSize> read_decoded(Document& document, const Stream& stream,
                                           std::uint64_t limit,
                                           const std::function<void(std::span<const char>)>& sink);

}  // namespace quirepdf::cos
