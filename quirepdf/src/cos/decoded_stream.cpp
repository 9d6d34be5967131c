#include "cos/decoded_stream.hpp"

#include <limits>
#include <memory>

#include "buffered_reader.hpp"
#include "cos/filter_chain.hpp"
#include "cos/limited_reader.hpp"
#include "cos/stream_data.hpp"

namespace quirepdf::cos {

platform::Result<DecodedSize> read_decoded(Document& document, const Stream& stream,
                                           std::uint64_t limit,
                                           const std::function<void(std::span<const char>)>& sink) {
  // Everything the dictionary refers to is fetched before the file is taken.
  const std::uint64_t length = stream_length(stream, document);
  auto chain = filter_chain(document, stream.dictionary);
  if (!chain) return std::unexpected(std::move(chain.error()));
  TakenFile file(document.file(), "read_decoded");
  BufferedReader reader(*file);
  if (const auto* in_file = stream.source.as_file()) {
    if (auto moved = reader.seek_to(in_file->offset); !moved)
      return platform::fail(std::move(moved.error()));
  }
  StreamDataReader raw(stream, &reader, length);
  auto decoded = open_decoder(*chain, raw, std::numeric_limits<std::uint64_t>::max());
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  SizeLimitedReader limited(std::move(*decoded), limit);
  DecodedSize size;
  // Left uninitialised: it is read into before it is used, and clearing 64 KiB for every
  // content stream of a document costs more than reading the stream.
  constexpr std::size_t kBufferSize = std::size_t{1} << 16;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  while (true) {
    auto count = limited.read(std::span<char>(buffer.get(), kBufferSize));
    if (!count || *count == 0) break;
    size.bytes += *count;
    sink(std::span<const char>(buffer.get(), *count));
  }
  size.within = !limited.exceeded();
  return size;
}

}  // namespace quirepdf::cos
