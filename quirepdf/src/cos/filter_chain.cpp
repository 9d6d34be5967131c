/*
 * Turns a stream dictionary's /Filter and /DecodeParms into a FilterChain, then stacks decoding
 * readers from it. filter_chain resolves the filters but takes the parameters as written.
 * open_decoder wraps a borrowed raw reader in one stage per filter, each followed by its
 * predictor, and caps the output with a SizeLimitedReader. StreamDecoder::open seeks the file to
 * the stream's data, builds the stages and keeps them in decoded_, which read then drains.
 */
#include "cos/filter_chain.hpp"

#include <limits>

#include <fmt/format.h>

#include "cos/ascii85_filter.hpp"
#include "cos/flate_filter.hpp"
#include "cos/hex_filter.hpp"
#include "cos/limited_reader.hpp"
#include "cos/lzw_filter.hpp"
#include "cos/pdf_error.hpp"
#include "cos/png_predictor.hpp"
#include "cos/run_length_filter.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::stream";

using Stage = std::unique_ptr<ByteReader>;

// /DecodeParms as written: a reference here is not followed.
std::vector<DecodeParms> read_parms(ObjectResolver& resolver, const Dictionary& dictionary) {
  const Object* entry = dictionary.get("DecodeParms");
  // A missing or null /DecodeParms gives an empty list, so every filter later falls back to
  // default parameters.
  if (entry == nullptr || entry->is_null()) return {};
  // A single dictionary becomes a one-element list, so it pairs only with the first filter.
  if (const Dictionary* single = entry->as_dictionary())
    return {DecodeParms::from_dictionary(resolver, *single)};
  if (const Array* list = entry->as_array()) {
    std::vector<DecodeParms> parms;
    parms.reserve(list->size());
    for (const Object& element : *list) {
      auto read = DecodeParms::from_object(resolver, element);
      // A bad element still takes its slot, so each later filter keeps the parameters at its own
      // position.
      parms.push_back(read ? *read : DecodeParms{});  // a bad element was logged; use defaults
    }
    return parms;
  }
  LOG_WARN(kTarget, "expected /DecodeParms to be an array or dictionary, found {}",
           display_rendered(*entry));
  return {};
}

platform::Result<std::vector<Object>> read_filters(ObjectResolver& resolver,
                                                   const Dictionary& dictionary) {
  const Object* entry = dictionary.get("Filter");
  // With no /Filter the chain is empty and the decoder reads the raw data unchanged.
  if (entry == nullptr) return std::vector<Object>{};
  auto resolved = resolver.resolve(*entry);
  if (!resolved) return platform::fail(std::move(resolved.error()));
  Array* list = resolved->as_array();
  // A single non-array value, such as one name, becomes a one-filter chain.
  if (list == nullptr) return std::vector<Object>{std::move(*resolved)};
  std::vector<Object> filters;
  filters.reserve(list->size());
  for (Object& element : *list) {
    // Each element is resolved too, so a reference inside the array yields the object it points
    // to.
    auto filter = resolver.resolve(std::move(element));
    if (!filter) return platform::fail(std::move(filter.error()));
    filters.push_back(std::move(*filter));
  }
  return filters;
}

// Logs the text and returns it as an InvalidData error, so callers report and fail in one step.
platform::ErrorChain bad_filter(std::string text) {
  LOG_ERROR(kTarget, "{}", text);
  return platform::IoError::invalid_data(std::move(text));
}

// The full name of a filter written in its short form, as readers take it in any stream.
std::string_view full_filter_name(std::string_view name) {
  // Unknown names come back unchanged and fail later as a bad filter; for example, "Fl" gives
  // "FlateDecode".
  if (name == "AHx") return "ASCIIHexDecode";
  if (name == "A85") return "ASCII85Decode";
  if (name == "LZW") return "LZWDecode";
  if (name == "Fl") return "FlateDecode";
  if (name == "RL") return "RunLengthDecode";
  if (name == "CCF") return "CCITTFaxDecode";
  if (name == "DCT") return "DCTDecode";
  return name;
}

// Wraps `current` in the stage that the filter name asks for.
platform::Result<Stage> open_stage(const Name& name, Stage current, const DecodeParms& parms) {
  const std::string_view bytes = full_filter_name(name.as_bytes());
  // Only Flate can fail while opening, because it reads and checks the zlib header at once.
  if (bytes == "FlateDecode") {
    auto filter = FlateFilter::open(std::move(current));
    if (!filter) return platform::fail(std::move(filter.error()));
    return std::move(*filter);
  }
  if (bytes == "LZWDecode")
    return std::make_unique<LzwFilter>(std::move(current), parms.early_change);
  if (bytes == "ASCII85Decode") return std::make_unique<Ascii85Filter>(std::move(current));
  if (bytes == "ASCIIHexDecode") return std::make_unique<HexFilter>(std::move(current));
  if (bytes == "RunLengthDecode") return std::make_unique<RunLengthFilter>(std::move(current));
  // The name's bytes need not be valid UTF-8, so messages use a lossy form of them.
  const std::string shown = platform::utf8_lossy(bytes);
  // Known image filters fail as unimplemented, not as bad data.
  if (bytes == "DCTDecode" || bytes == "JPXDecode" || bytes == "JBIG2Decode" ||
      bytes == "CCITTFaxDecode") {
    const std::string feature = "/Filter /" + shown;
    LOG_ERROR(kTarget, "Unimplemented {}", feature);
    return platform::fail(PdfError::unimplemented(feature));
  }
  return platform::fail(bad_filter("Bad /Filter /" + shown));
}

}  // namespace

// Parameter problems are only logged; only a resolver error from /Filter fails the chain.
platform::Result<FilterChain> filter_chain(ObjectResolver& resolver, const Dictionary& dictionary) {
  FilterChain chain;
  chain.parms = read_parms(resolver, dictionary);
  auto filters = read_filters(resolver, dictionary);
  if (!filters) return platform::fail(std::move(filters.error()));
  chain.filters = std::move(*filters);
  return chain;
}

platform::Result<std::unique_ptr<ByteReader>> open_decoder(const FilterChain& chain,
                                                           ByteReader& raw,
                                                           std::uint64_t max_decoded) {
  // The borrowed reader does not own `raw`, which is why `raw` must outlive the returned chain.
  Stage current = std::make_unique<BorrowedReader>(raw);
  for (std::size_t i = 0; i < chain.filters.size(); ++i) {
    const Object& filter = chain.filters[i];
    // The index still advances, so with filters [null, /FlateDecode] and parms [a, b], Flate gets
    // b.
    if (filter.is_null()) continue;  // its parameters are used up all the same
    const Name* name = filter.as_name();
    if (name == nullptr)
      return platform::fail(bad_filter("Bad /Filter " + display_rendered(filter)));
    // When there are fewer parameters than filters, the remaining filters use the defaults.
    const DecodeParms parms = i < chain.parms.size() ? chain.parms[i] : DecodeParms{};
    auto stage = open_stage(*name, std::move(current), parms);
    if (!stage) return platform::fail(std::move(stage.error()));
    // Each stage's predictor uses the same parameters as its filter and wraps that stage's output.
    auto predicted = apply_predictor(std::move(*stage), parms);
    if (!predicted) return platform::fail(std::move(predicted.error()));
    current = std::move(*predicted);
  }
  return std::make_unique<SizeLimitedReader>(std::move(current), max_decoded);
}

platform::Result<void> StreamDecoder::open(const FilterChain& chain, std::uint64_t limit) {
  // No data is no content, whatever the filters say: readers (and the writers that name
  // /FlateDecode on an empty page) take it so, though no filter would accept an empty input.
  const auto* in_memory = stream_.source.as_in_memory();
  // Returns success without setting decoded_, so read gives 0 at once.
  if (length_ == 0 || (in_memory != nullptr && in_memory->bytes.empty())) return {};
  // The seek must come before the stages open, because FlateFilter::open reads from the data
  // immediately.
  if (const auto* in_file = stream_.source.as_file()) {
    if (auto moved = file_.seek_to(in_file->offset); !moved)
      return platform::fail(std::move(moved.error()));
  }
  // The inner cap is unlimited, so only decoded_ applies `limit` and exceeded() reflects it.
  auto stages = open_decoder(chain, raw_, std::numeric_limits<std::uint64_t>::max());
  if (!stages) return std::unexpected(std::move(stages.error()));
  decoded_.emplace(std::move(*stages), limit);
  return {};
}

std::expected<std::size_t, platform::IoError> StreamDecoder::read(std::span<char> buffer) {
  // With no stages, as for a stream without data, the reader is at its end.
  if (!decoded_) return 0;
  return decoded_->read(buffer);
}

}  // namespace quirepdf::cos
