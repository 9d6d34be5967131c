#include "server/update_of_ours.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "buffered_reader.hpp"
#include "cos/parser.hpp"
#include "cos/startxref.hpp"
#include "cos/xref_section.hpp"
#include "cos/xref_table.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"
#include "server/end_of_revision_marker.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;

constexpr const char* kTarget = "numerengine::server::undo";
// Enough of an object's end to see its closing keywords behind a line break or two.
constexpr std::size_t kObjectEndWindow = 64;

// A damaged or foreign tail is an answer (not ours), not a failure; only I/O errors fail.
platform::Result<bool> unless_io_error(platform::ErrorChain chain) {
  if (chain.holds<platform::IoError>()) {
    const auto kind = chain.find<platform::IoError>()->kind();
    if (kind != platform::IoErrorKind::InvalidData && kind != platform::IoErrorKind::InvalidInput &&
        kind != platform::IoErrorKind::UnexpectedEof)
      return std::unexpected(std::move(chain));
  }
  return false;
}

bool not_ours(const std::string& label, std::string_view why) {
  LOG_WARN(kTarget, "{}: the end-of-revision marker is not followed by one update of ours ({})",
           label, why);
  return false;
}

void skip_white_space(quirepdf::ParseState& state) {
  while (state.peek() && quirepdf::is_whitespace(*state.peek())) state.skip_byte();
}

// An object that the update's section lists where it begins.
struct ListedObject {
  std::uint64_t start;
  cos::Id id;
};

// The section at `section` with its trailer, and the offset where the objects that it lists
// end: at a table, or, for a stream, at the file's last lines ("startxref" at `keyword_offset`).
// Nothing when more than white space lies between a table's trailer and those lines.
struct UpdateSection {
  std::unique_ptr<cos::XrefSection> section;
  cos::Dictionary trailer;
  std::uint64_t objects_end;
};

platform::Result<std::optional<UpdateSection>> read_update_section(quirepdf::BufferedReader& reader,
                                                                   std::uint64_t section,
                                                                   std::uint64_t keyword_offset,
                                                                   const std::string& label) {
  if (auto moved = reader.seek_to(section); !moved) return platform::fail(std::move(moved.error()));
  {
    quirepdf::ParseState state = quirepdf::ParseState::over_file(reader, label);
    if (state.peek_is('x')) {
      auto table = cos::XrefTable::parse(state);
      if (!table) return platform::fail(std::move(table.error()));
      auto trailer = cos::parse_trailer(state);
      if (!trailer) return platform::fail(std::move(trailer.error()));
      skip_white_space(state);
      if (state.position() != keyword_offset) return std::optional<UpdateSection>();
      return std::optional(UpdateSection{std::make_unique<cos::XrefTable>(std::move(*table)),
                                         std::move(*trailer), section});
    }
  }
  if (auto moved = reader.seek_to(section); !moved) return platform::fail(std::move(moved.error()));
  cos::NullResolver no_objects;
  auto loaded = cos::read_xref_section(reader, label, no_objects);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return std::optional(
      UpdateSection{std::move(loaded->section), std::move(loaded->trailer), keyword_offset});
}

// Whether the bytes from `object.start` to `end` are that one object and nothing else: read as
// PDF objects are (a string may hold any bytes), a stream's data passed over by where the next
// object begins.
platform::Result<bool> is_whole_object(quirepdf::BufferedReader& reader, const ListedObject& object,
                                       std::uint64_t end, const std::string& label) {
  if (auto moved = reader.seek_to(object.start); !moved)
    return platform::fail(std::move(moved.error()));
  bool stream = false;
  {
    quirepdf::ParseState state = quirepdf::ParseState::over_file(reader, label);
    auto parsed = cos::parse_indirect_object(state);
    if (!parsed) return unless_io_error(platform::ErrorChain(std::move(parsed.error())));
    if (parsed->id != object.id) return false;
    stream = parsed->object.as_stream() != nullptr;
    if (!stream) {
      skip_white_space(state);
      if (state.position() != end) return false;
    }
  }
  // The reader forgives a misspelt closing keyword; the object's last bytes must be the real one.
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(end - object.start, kObjectEndWindow));
  std::string last(count, '\0');
  if (auto moved = reader.seek_to(end - count); !moved)
    return platform::fail(std::move(moved.error()));
  if (auto read = cos::read_exact(reader, last); !read)
    return platform::fail(std::move(read.error()));
  std::string_view closing = quirepdf::trim_trailing_whitespace(last);
  if (!closing.ends_with("endobj")) return false;
  closing = quirepdf::trim_trailing_whitespace(closing.substr(0, closing.size() - 6));
  return !stream || closing.ends_with("endstream");
}

// Where the update's first object begins: behind the marker and the comment line (the rename
// line, of any length) that may follow it.
std::expected<std::uint64_t, platform::IoError> update_start(quirepdf::BufferedReader& reader,
                                                             std::uint64_t marker_offset,
                                                             const std::string& label) {
  if (auto moved = reader.seek_to(marker_offset + kEndOfRevisionMarker.size()); !moved)
    return std::unexpected(std::move(moved.error()));
  quirepdf::ParseState state = quirepdf::ParseState::over_file(reader, label);
  state.skip_whitespace();
  if (state.failure()) return std::unexpected(*state.failure());
  return state.position();
}

// Whether the file ends exactly as a save ends it, with the lines "startxref", `last`'s offset
// and "%%EOF", behind `update_start`.
platform::Result<bool> ends_as_a_save(quirepdf::BufferedReader& reader, const cos::Startxref& last,
                                      std::uint64_t update_start, std::uint64_t file_end) {
  const std::string ending = fmt::format("\nstartxref\n{}\n%%EOF\n", last.value);
  if (last.keyword_offset < update_start + 1 ||
      file_end - (last.keyword_offset - 1) != ending.size())
    return false;
  std::string tail(ending.size(), '\0');
  if (auto moved = reader.seek_to(last.keyword_offset - 1); !moved)
    return platform::fail(std::move(moved.error()));
  if (auto read = cos::read_exact(reader, tail); !read)
    return platform::fail(std::move(read.error()));
  return tail == ending;
}

// Whether the update is one update and nothing else: the objects that its section (at
// `section`) lists, each read as one whole object, fill the bytes from `update_start` to the
// section, or to the last lines when the section is itself one of them.
platform::Result<bool> objects_fill_update(quirepdf::BufferedReader& reader,
                                           const UpdateSection& update, std::uint64_t section,
                                           std::uint64_t update_start, std::uint64_t header_offset,
                                           const std::string& label) {
  std::vector<ListedObject> objects;
  bool outside = false;
  update.section->visit_listed([&](std::uint32_t number, const cos::XrefEntry& entry) {
    const auto* offset = entry.offset();
    if (offset == nullptr) return true;
    const std::uint64_t start = platform::saturating_add(header_offset, offset->offset);
    outside = start < update_start || start >= update.objects_end;
    if (!outside) objects.push_back({start, cos::Id{number, offset->generation}});
    return !outside;
  });
  if (outside) return not_ours(label, "its section lists an object outside it");
  std::ranges::sort(objects, {}, &ListedObject::start);
  const bool section_is_listed = update.objects_end != section;
  if (section_is_listed && (objects.empty() || objects.back().start != section))
    return not_ours(label, "its cross-reference stream is not its last object");
  std::uint64_t expected = update_start;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].start != expected)
      return not_ours(label, "bytes that are none of its objects lie in it");
    const std::uint64_t end = i + 1 < objects.size() ? objects[i + 1].start : update.objects_end;
    auto whole = is_whole_object(reader, objects[i], end, label);
    if (!whole) return whole;
    if (!*whole)
      return not_ours(label,
                      fmt::format("object {} is not where its section says", objects[i].id.index));
    expected = end;
  }
  if (expected != update.objects_end)
    return not_ours(label, "bytes that are none of its objects lie in it");
  return true;
}

}  // namespace

platform::Result<bool> is_one_update_of_ours(cos::ReadWriteSeek& file, std::uint64_t marker_offset,
                                             const std::string& label) {
  auto file_end = file.seek(cos::ReadWriteSeek::SeekFrom::End, 0);
  if (!file_end) return platform::fail(std::move(file_end.error()));
  quirepdf::BufferedReader reader(file);
  auto found_start = update_start(reader, marker_offset, label);
  if (!found_start) return platform::fail(std::move(found_start.error()));
  const std::uint64_t update_start = *found_start;

  auto last = cos::read_startxref(file, reader, label);
  if (!last) return unless_io_error(std::move(last.error()));
  auto ends = ends_as_a_save(reader, *last, update_start, *file_end);
  if (!ends) return ends;
  if (!*ends) return not_ours(label, "the file does not end with the update's startxref");

  // Its section behind the marker, running up to those last lines.
  std::uint64_t header_offset = 0;
  if (auto moved = reader.seek_to(0); !moved) return platform::fail(std::move(moved.error()));
  if (const auto header = cos::detect_header(reader)) header_offset = header->offset;
  const std::uint64_t section = platform::saturating_add(header_offset, last->value);
  if (section < update_start || section >= last->keyword_offset)
    return not_ours(label, "its cross-reference section lies elsewhere");
  auto read_section = read_update_section(reader, section, last->keyword_offset, label);
  if (!read_section) return unless_io_error(std::move(read_section.error()));
  if (!*read_section) return not_ours(label, "more follows its trailer");
  const UpdateSection& update = **read_section;

  // Chained to the revision before the marker.
  auto before = cos::read_startxref(file, reader, label, marker_offset);
  if (!before) return unless_io_error(std::move(before.error()));
  if (cos::trailer_prev(update.trailer) != before->value)
    return not_ours(label, "its /Prev is not the startxref before the marker");

  return objects_fill_update(reader, update, section, update_start, header_offset, label);
}

}  // namespace numerengine::server
