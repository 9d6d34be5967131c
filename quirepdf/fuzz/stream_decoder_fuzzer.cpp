// Feeds arbitrary bytes to the stream filters: the first line is the stream's dictionary, the
// rest its raw data. Besides not crashing or running out of memory, decoding must give the same
// bytes and the same outcome whether the consumer reads one byte at a time or in large pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cos/filter_chain.hpp"
#include "cos/parser.hpp"
#include "platform/log.hpp"

namespace {

using namespace quirepdf;

constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

struct Outcome {
  std::string bytes;
  bool failed = false;
};

Outcome decode(const cos::FilterChain& chain, std::string_view raw, std::size_t piece) {
  cos::SliceReader reader(raw);
  Outcome outcome;
  auto decoder = cos::open_decoder(chain, reader, kLimit);
  if (!decoder) return {{}, true};
  std::string buffer(piece, '\0');
  while (true) {
    auto count = (*decoder)->read(buffer);
    if (!count) {
      outcome.failed = true;
      return outcome;
    }
    if (*count == 0) return outcome;
    outcome.bytes.append(buffer.data(), *count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::log::set_max_level(platform::log::Level::Off);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = std::min(input.find('\n'), input.size());
  cos::SliceReader header(input.substr(0, line_end));
  ParseState state(header, "fuzz");
  auto objects = cos::parse_objects(state);
  if (!objects || objects->empty() || objects->items().front().as_dictionary() == nullptr) return 0;
  cos::NullResolver none;
  auto chain = cos::filter_chain(none, *objects->items().front().as_dictionary());
  if (!chain) return 0;
  const std::string_view raw = input.substr(std::min(line_end + 1, input.size()));
  const Outcome whole = decode(*chain, raw, 65536);
  const Outcome bytewise = decode(*chain, raw, 1);
  if (whole.bytes != bytewise.bytes || whole.failed != bytewise.failed) std::abort();
  if (whole.bytes.size() > kLimit) std::abort();
  return 0;
}
