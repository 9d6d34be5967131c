/*
 * Reads one cross-reference section at a file position, as a classic table followed by its trailer
 * or as a cross-reference stream whose dictionary serves as the trailer, and offers helpers over
 * the sections once loaded. Entries stay raw in the section and are decoded one by one on lookup.
 * lookup narrows lookup_raw by generation, visit_subsections lets sections walk their entries
 * without building a list, and repair_off_by_one swaps the last section for a wrapper.
 */
#include "cos/xref_section.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "cos/filter_chain.hpp"
#include "cos/parser.hpp"
#include "cos/stream_data.hpp"
#include "cos/stream_limits.hpp"
#include "cos/xref_stream.hpp"
#include "cos/xref_table.hpp"
#include "platform/log.hpp"
#include "platform/request_memory.hpp"
#include "platform/saturate.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::xreftable";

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
  // Rows of a few bytes each: the limit leaves room for millions of objects.
  StreamDecoder limited(stream, file, length);
  if (auto opened = limited.open(*chain, kMaxObjectStreamBytes); !opened)
    return std::unexpected(std::move(opened.error()));
  auto section =
      std::make_unique<XrefStream>(XrefStream::read_rows(limited, *subsections, *widths));
  // Cut short, the table would send objects to the wrong places, or to none.
  if (limited.exceeded())
    return platform::fail(stream_too_large("cross-reference stream", id, kMaxObjectStreamBytes));
  if (platform::request_memory_exceeded()) return platform::fail(platform::request_memory_error());
  return LoadedSection{std::move(section), std::move(stream.dictionary)};
}

}  // namespace

XrefEntry::Malformed XrefEntry::Malformed::of(std::string_view row) {
  Malformed malformed;
  // Rows longer than the 24 kept bytes are cut, so the error shows only their start.
  malformed.size = static_cast<std::uint8_t>(std::min(row.size(), malformed.bytes.size()));
  std::copy_n(row.data(), malformed.size, malformed.bytes.data());
  return malformed;
}

XrefEntry XrefSection::lookup(Id id) const {
  XrefEntry entry = lookup_raw(id.index);
  // Only offset entries carry a generation to compare; free and compressed entries pass through
  // whatever the generation asked for.
  if (const auto* offset = entry.offset(); offset && offset->generation != id.generation)
    return {XrefEntry::NotPresent{}};
  return entry;
}

platform::Result<LoadedSection> read_xref_section(SeekableReader& file, std::string label,
                                                  ObjectResolver& resolver, std::uint64_t room) {
  ParseState state = ParseState::over_file(file, std::move(label));
  state.skip_whitespace();
  const auto first = state.peek();
  // A section starts with the "xref" keyword or with the object number of a stream; anything else,
  // including the end of the input, is no section.
  if (!first || (*first != 'x' && (*first < '0' || *first > '9'))) {
    // A read error is reported as itself rather than as bad input.
    if (state.failure()) return platform::fail(*state.failure());
    LOG_WARN(kTarget, "{}: expected a cross reference table", state.position_text());
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput));
  }
  if (*first == 'x') {
    auto table = XrefTable::parse(state, room);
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
  // Any value that is not a number gives no offset.
  if (const auto number = value->as_number())
    return platform::saturating_cast<std::uint64_t>(*number);
  return std::nullopt;
}

std::optional<std::uint64_t> trailer_prev(const Dictionary& trailer) {
  return trailer_offset(trailer, "Prev");
}

void visit_subsections(const std::map<std::uint32_t, std::string>& subsections, std::uint64_t width,
                       const XrefSection& section, const XrefSection::ListedVisitor& visit) {
  // A width of zero would divide by zero below, and leaves no entries to visit.
  if (width == 0) return;
  for (auto it = subsections.begin(); it != subsections.end(); ++it) {
    const auto next = std::next(it);
    // For example, a subsection at 0 holding 10 entries and one at 5: end is clipped from 10 to 5,
    // so numbers 0 to 4 come from the first and 5 onward from the second, each once and in
    // increasing order.
    std::uint64_t end = std::uint64_t{it->first} + it->second.size() / width;
    // The last subsection is clipped at 2^32 so that the cast below never wraps to a smaller
    // number.
    end = std::min<std::uint64_t>(end, next != subsections.end() ? std::uint64_t{next->first}
                                                                 : std::uint64_t{UINT32_MAX} + 1);
    for (std::uint64_t number = it->first; number < end; ++number) {
      const auto n = static_cast<std::uint32_t>(number);
      if (!visit(n, section.lookup_raw(n))) return;
    }
  }
}

std::uint32_t highest_object_number(const XrefSections& sections) {
  // Zero when there are no sections.
  std::uint32_t highest = 0;
  for (const auto& section : sections) highest = std::max(highest, section->max_object_number());
  return highest;
}

void repair_off_by_one(XrefSections& sections) {
  if (sections.empty()) return;
  std::unique_ptr<XrefSection>& last = sections.back();
  // A correct table lists object 0 as the free head with generation 65535; a table numbered one
  // too high shows that free entry as object 1 and has no usable object 0.
  const XrefEntry zero = last->lookup(Id{0, 65535});
  if (!last->is_classic() || !(zero.is_not_present() || zero.malformed()) ||
      !last->lookup(Id{1, 65535}).is_free())
    return;
  last = std::make_unique<OffByOneXrefTable>(std::move(last));
  LOG_WARN("quirepdf::cos::doc", "repaired off-by-one error in xref table");
}

}  // namespace quirepdf::cos
