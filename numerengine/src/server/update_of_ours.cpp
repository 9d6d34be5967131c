#include "server/update_of_ours.hpp"

#include <fmt/format.h>

#include "buffered_reader.hpp"
#include "cos/parser.hpp"
#include "cos/startxref.hpp"
#include "cos/xref_section.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"
#include "reverse_find.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/renamed_name.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;

constexpr const char* kTarget = "numerengine::server::undo";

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

}  // namespace

platform::Result<bool> is_one_update_of_ours(cos::ReadWriteSeek& file, std::uint64_t marker_offset,
                                             const std::string& label) {
  auto name = read_renamed_name(file, marker_offset);
  if (!name) return platform::fail(std::move(name.error()));
  std::uint64_t update_start = marker_offset + kEndOfRevisionMarker.size();
  if (!name->empty()) update_start += kRenameLinePrefix.size() + name->size() + 1;

  auto file_end = file.seek(cos::ReadWriteSeek::SeekFrom::End, 0);
  if (!file_end) return platform::fail(std::move(file_end.error()));
  quirepdf::BufferedReader reader(file);

  // The file ends exactly as a save ends it.
  auto last = cos::read_startxref(file, reader, label);
  if (!last) return unless_io_error(std::move(last.error()));
  const std::string ending = fmt::format("\nstartxref\n{}\n%%EOF\n", last->value);
  if (last->keyword_offset < update_start + 1 || *file_end - (last->keyword_offset - 1) != ending.size())
    return not_ours(label, "the file does not end with the update's startxref");
  std::string tail(ending.size(), '\0');
  if (auto moved = reader.seek_to(last->keyword_offset - 1); !moved)
    return platform::fail(std::move(moved.error()));
  if (auto read = cos::read_exact(reader, tail); !read) return platform::fail(std::move(read.error()));
  if (tail != ending) return not_ours(label, "the file does not end with the update's startxref");

  // One update: its section behind the marker and no end of another revision inside it.
  std::uint64_t header_offset = 0;
  if (auto moved = reader.seek_to(0); !moved) return platform::fail(std::move(moved.error()));
  if (const auto header = cos::detect_header(reader)) header_offset = header->offset;
  const std::uint64_t section = platform::saturating_add(header_offset, last->value);
  if (section < update_start || section >= last->keyword_offset)
    return not_ours(label, "its cross-reference section lies elsewhere");
  auto other_end = quirepdf::reverse_find(file, "%%EOF", update_start, last->keyword_offset);
  if (!other_end) return platform::fail(std::move(other_end.error()));
  if (*other_end) return not_ours(label, "it holds the end of another revision");

  // Chained to the revision before the marker.
  auto before = cos::read_startxref(file, reader, label, marker_offset);
  if (!before) return unless_io_error(std::move(before.error()));
  if (auto moved = reader.seek_to(section); !moved) return platform::fail(std::move(moved.error()));
  cos::NullResolver no_objects;
  auto loaded = cos::read_xref_section(reader, label, no_objects);
  if (!loaded) return unless_io_error(std::move(loaded.error()));
  if (cos::trailer_prev(loaded->trailer) != before->value)
    return not_ours(label, "its /Prev is not the startxref before the marker");
  return true;
}

}  // namespace numerengine::server
