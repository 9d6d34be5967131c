#pragma once
// Decoding stream data through the filters that /Filter names, with the parameters of
// /DecodeParms. Only object streams and cross-reference streams are ever decoded.
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "cos/byte_reader.hpp"
#include "cos/decode_parms.hpp"
#include "cos/limited_reader.hpp"
#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "cos/stream_data.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// The most decoded bytes a stream may give unless the caller sets another limit: far above
// any real object or cross-reference stream, far below what would exhaust memory.
inline constexpr std::uint64_t kMaxDecodedStreamBytes = std::uint64_t{256} << 20;

// The filters of a stream, each resolved, and the parameters given for them, paired by
// position (the lists may differ in length).
struct FilterChain {
  std::vector<Object> filters;
  std::vector<DecodeParms> parms;
};

// Reads /DecodeParms and /Filter of a stream's dictionary. Every reference they involve is
// fetched here, through the resolver; nothing later needs it. Fails with the resolver's error.
platform::Result<FilterChain> filter_chain(ObjectResolver& resolver, const Dictionary& dictionary);

// Builds the decoding stages over `raw` (which must outlive the result) and returns the last
// one. Each stage owns the stage before it; with no filters the result reads `raw` unchanged.
// The result gives at most `max_decoded` bytes; more fail with InvalidData. An unknown or
// unimplemented filter or predictor, or a bad zlib header, fails here.
platform::Result<std::unique_ptr<ByteReader>> open_decoder(
    const FilterChain& chain, ByteReader& raw, std::uint64_t max_decoded = kMaxDecodedStreamBytes);

// Hands the decoded data to `consumer` (called with a ByteReader&) and returns its result, or
// the error of setting up the stages. The consumer returns a platform::Result or another
// std::expected whose error is an error value.
template <class Consumer>
auto decode_stream(const FilterChain& chain, ByteReader& raw, Consumer&& consumer,
                   std::uint64_t max_decoded = kMaxDecodedStreamBytes) {
  using Value = typename std::invoke_result_t<Consumer, ByteReader&>::value_type;
  auto decoder = open_decoder(chain, raw, max_decoded);
  if (!decoder) return platform::Result<Value>(platform::fail(std::move(decoder.error())));
  return platform::chain(std::forward<Consumer>(consumer)(**decoder));
}

// A stream's data decoded as read from the document's file, at most `limit` decoded bytes:
// more fail with InvalidData, and `exceeded` tells so.
class StreamDecoder final : public ByteReader {
 public:
  // `file` reads the document's file and must outlive this reader; `length` bounds the raw
  // data (`stream_length`).
  StreamDecoder(const Stream& stream, SeekableReader& file, std::uint64_t length)
      : stream_(stream), file_(file), length_(length), raw_(stream, &file, length) {}
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Moves `file` to the stream's data and sets up the filters of `chain`; nothing is read
  // before it succeeds. A stream without data reads as empty and sets up no filter.
  platform::Result<void> open(const FilterChain& chain, std::uint64_t limit);
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;
  bool exceeded() const { return decoded_ && decoded_->exceeded(); }

 private:
  const Stream& stream_;
  SeekableReader& file_;
  std::uint64_t length_;
  StreamDataReader raw_;  // read by the decoder's first stage
  std::optional<SizeLimitedReader> decoded_;
};

}  // namespace quirepdf::cos
