#include "cos/decoded_stream.hpp"

#include <array>

#include "cos/filter_chain.hpp"
#include "cos/read_window.hpp"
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
  // Through the document's window: the stream's dictionary was read from it just now, and its
  // data (a page's content is a few hundred bytes) are mostly held there already.
  WindowReader reader(document.read_window(), document.file(), *file);
  StreamDecoder limited(stream, reader, length);
  if (auto opened = limited.open(*chain, limit); !opened)
    return std::unexpected(std::move(opened.error()));
  DecodedSize size;
  // On the stack and left uncleared: it is read into before it is used, and taking and
  // clearing a buffer from the heap for every content stream of a document costs more than
  // decoding the stream.
  std::array<char, std::size_t{1} << 14> buffer;
  while (true) {
    auto count = limited.read(buffer);
    if (!count || *count == 0) break;
    size.bytes += *count;
    sink(std::span<const char>(buffer.data(), *count));
  }
  size.within = !limited.exceeded();
  return size;
}

}  // namespace quirepdf::cos
