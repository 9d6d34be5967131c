#include "cos/xref_section.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "cos/filter_chain.hpp"
#include "cos/limited_reader.hpp"
#include "cos/parser.hpp"
#include "cos/stream_data.hpp"
#include "cos/xref_stream.hpp"
#include "cos/xref_table.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::xreftable";
// Rows of a few bytes each: enough for millions of objects.
constexpr std::uint64_t kMaxXrefStreamBytes = std::uint64_t{64} << 20;

platform::Result<LoadedSection> read_xref_stream(SeekableReader& file, Id id, Object object,
                                                 ObjectResolver& resolver) {
  Stream& stream = *object.as_stream();
  const std::uint64_t length = stream_length(stream, resolver);
  LOG_TRACE(kTarget, "{}", display_rendered(object));
  auto widths = XrefStream::read_widths(stream);
  if (!widths) return platform::fail(std::move(widths.error()));
  auto subsections = XrefStream::read_index(stream);
  if (!subsections) return platform::fail(std::move(subsections.error()));
  auto chain = filter_chain(resolver, stream.dictionary);
  if (!chain) return std::unexpected(std::move(chain.error()));
  if (const auto* in_file = stream.source.as_file()) {
    if (auto moved = file.seek_to(in_file->offset); !moved)
      return platform::fail(std::move(moved.error()));
  }
  StreamDataReader raw(stream, &file, length);
  auto decoded = open_decoder(*chain, raw, std::numeric_limits<std::uint64_t>::max());
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  SizeLimitedReader limited(std::move(*decoded), kMaxXrefStreamBytes);
  auto section =
      std::make_unique<XrefStream>(XrefStream::read_rows(limited, *subsections, *widths));
  // Cut short, the table would send objects to the wrong places, or to none.
  if (limited.exceeded())
    return platform::fail(
        platform::IoError(platform::IoErrorKind::InvalidData,
                          fmt::format("the cross-reference stream {} is larger than {} MiB",
                                      id.text(), kMaxXrefStreamBytes >> 20)));
  return LoadedSection{std::move(section), std::move(stream.dictionary)};
}

}  // namespace

XrefEntry XrefSection::lookup(Id id) const {
  XrefEntry entry = lookup_raw(id.index);
  if (const auto* offset = entry.offset(); offset && offset->generation != id.generation)
    return {XrefEntry::NotPresent{}};
  return entry;
}

platform::Result<LoadedSection> read_xref_section(SeekableReader& file, std::string label,
                                                  ObjectResolver& resolver) {
  ParseState state = ParseState::over_file(file, std::move(label));
  state.skip_whitespace();
  const auto first = state.peek();
  if (!first || (*first != 'x' && (*first < '0' || *first > '9'))) {
    if (state.failure()) return platform::fail(*state.failure());
    LOG_WARN(kTarget, "{}: expected a cross reference table", state.position_text());
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput));
  }
  if (*first == 'x') {
    auto table = XrefTable::parse(state);
    if (!table) return platform::fail(std::move(table.error()));
    auto trailer = parse_trailer(state);
    if (!trailer) return platform::fail(std::move(trailer.error()));
    return LoadedSection{std::make_unique<XrefTable>(std::move(*table)), std::move(*trailer)};
  }
  auto indirect = parse_indirect_object(state);
  if (!indirect) return platform::fail(std::move(indirect.error()));
  if (indirect->object.as_stream() == nullptr) {
    LOG_WARN(kTarget, "{}: expected an XRefStm stream", state.position_text());
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput));
  }
  return read_xref_stream(file, indirect->id, std::move(indirect->object), resolver);
}

std::optional<std::uint64_t> trailer_offset(const Dictionary& trailer, std::string_view key) {
  const Object* value = trailer.get(key);
  if (value == nullptr) return std::nullopt;
  if (const auto number = value->as_number())
    return platform::saturating_cast<std::uint64_t>(*number);
  return std::nullopt;
}

std::optional<std::uint64_t> trailer_prev(const Dictionary& trailer) {
  return trailer_offset(trailer, "Prev");
}

std::vector<std::uint32_t> subsection_numbers(
    const std::map<std::uint32_t, std::string>& subsections, std::uint64_t width) {
  std::vector<std::uint32_t> numbers;
  if (width == 0) return numbers;
  for (const auto& [first, entries] : subsections) {
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{first} + entries.size() / width,
                                                      std::uint64_t{UINT32_MAX} + 1);
    for (std::uint64_t number = first; number < end; ++number)
      numbers.push_back(static_cast<std::uint32_t>(number));
  }
  // Subsections that do not overlap, the usual case, list their numbers in order already.
  if (!std::ranges::is_sorted(numbers)) std::ranges::sort(numbers);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::uint32_t highest_object_number(const XrefSections& sections) {
  std::uint32_t highest = 0;
  for (const auto& section : sections) highest = std::max(highest, section->max_object_number());
  return highest;
}

void repair_off_by_one(XrefSections& sections) {
  if (sections.empty()) return;
  std::unique_ptr<XrefSection>& last = sections.back();
  if (!last->is_classic() || !last->lookup(Id{0, 65535}).is_not_present() ||
      !last->lookup(Id{1, 65535}).is_free())
    return;
  last = std::make_unique<OffByOneXrefTable>(std::move(last));
  LOG_WARN("quirepdf::cos::doc", "repaired off-by-one error in xref table");
}

}  // namespace quirepdf::cos
