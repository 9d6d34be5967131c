/*
 * Reads a PDF cross-reference stream in three steps and answers lookups from its raw rows.
 * read_widths takes the three field widths from /W, and read_index takes the subsections from
 * /Index or /Size. read_rows then copies that many fixed-width rows per subsection out of the
 * decoded data into a map keyed by each subsection's first object number. lookup_raw finds the
 * subsection at or below a number, slices its row and only then splits it into big-endian fields.
 * max_object_number reads the last subsection's end from the same map.
 */
#include "cos/xref_stream.hpp"

#include <fmt/format.h>

#include "cos/number_text.hpp"
#include "platform/log.hpp"
#include "platform/request_memory.hpp"
#include "platform/saturate.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::xreftable";

// Reads the bytes as one unsigned number, most significant first, so the bytes 01 02 give 258. An
// empty view gives 0, which is how a field of width zero reads. lookup_raw passes fields of at
// most eight bytes, as read_widths allows, so no bits are shifted out.
std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (unsigned char c : bytes) value = (value << 8) | c;
  return value;
}

}  // namespace

std::expected<XrefStream::Widths, platform::IoError> XrefStream::read_widths(const Stream& stream) {
  const Object* w = stream.dictionary.get("W");
  const Array* array = w != nullptr ? w->as_array() : nullptr;
  Widths widths{};
  std::size_t found = 0;
  if (array != nullptr) {
    // Entries that are not numbers are skipped and the first three numbers are kept; any further
    // ones are never looked at. So /W [1 x 2 1 4] gives widths 1, 2 and 1.
    for (const Object& element : *array) {
      const auto number = element.as_number();
      if (!number) continue;
      // A width above eight could not fit the 64-bit value big_endian builds, and a negative width
      // means nothing. Either one fails the whole stream rather than being clamped.
      if (*number > 8 || *number < 0) {
        LOG_WARN(kTarget, "impossible value {} found in /W parameter of /XRefStm ",
                 format_number(*number));
        return std::unexpected(platform::IoError(
            platform::IoErrorKind::InvalidInput,
            fmt::format("the cross-reference stream's /W holds {}, where 0 to 8 bytes are meant",
                        format_number(*number))));
      }
      widths[found++] = platform::saturating_cast<std::uint64_t>(*number);
      if (found == widths.size()) break;
    }
  }
  // Fewer than three numbers fails here, and so does a missing /W or one that is not an array.
  if (found < widths.size()) {
    LOG_WARN(kTarget, "expected /XRefStm to have /W [1 2 3].  ");
    return std::unexpected(platform::IoError::invalid_input());
  }
  // Rows of no bytes cannot be counted: such a section could never be read to its end.
  if (widths[0] + widths[1] + widths[2] == 0) {
    LOG_WARN(kTarget, "/W [0 0 0] in /XRefStm gives rows of no bytes");
    return std::unexpected(platform::IoError::invalid_input());
  }
  return widths;
}

std::expected<std::vector<XrefStream::Subsection>, platform::IoError> XrefStream::read_index(
    const Stream& stream) {
  const Object* index = stream.dictionary.get("Index");
  // Without /Index, one subsection is implied that starts at object 0 and holds /Size rows, so
  // /Size 7 gives {0, 7}. Object numbers run from 0 to kMaxObjectNumber inclusive, hence the +1 in
  // the bound.
  if (index == nullptr || index->is_null()) {
    const Object* size = stream.dictionary.get("Size");
    if (size != nullptr && size->as_number()) {
      const double count = *size->as_number();
      if (count < 0 || count > double{kMaxObjectNumber} + 1)
        return std::unexpected(platform::IoError(
            platform::IoErrorKind::InvalidInput,
            fmt::format("the cross-reference stream's /Size is {}, beyond the object numbers 0 "
                        "to {}",
                        format_number(count), kMaxObjectNumber)));
      return std::vector<Subsection>{{0, platform::saturating_cast<std::uint64_t>(count)}};
    }
    // With neither key, the count is unbounded, and read_rows stops only when the decoded data
    // ends or memory is refused.
    LOG_WARN(kTarget, "Expected valid /Size or /Index in /XRefStm {}",
             display_rendered(stream.dictionary));
    return std::vector<Subsection>{{0, std::numeric_limits<std::uint64_t>::max()}};
  }
  const Array* array = index->as_array();
  if (array == nullptr) {
    LOG_WARN(kTarget, "Strange value for /Index: {}", display_rendered(*index));
    return std::unexpected(platform::IoError::invalid_input());
  }
  std::vector<Subsection> subsections;
  const auto& items = array->items();
  // Walks /Index in pairs of first number and count. A non-number where a first number is expected
  // is skipped by one item, so pairing resumes at the next item, while a bad count drops its whole
  // pair. A dangling last number ends the walk and keeps the pairs already read. So [0 3 x 10 2]
  // gives {0,3} and {10,2}.
  for (std::size_t i = 0; i < items.size();) {
    const auto first = items[i].as_number();
    if (!first) {
      LOG_WARN(kTarget, "Unexpected {} in /XRefStm's /Index.", display_rendered(items[i]));
      ++i;
      continue;
    }
    if (i + 1 == items.size()) {
      LOG_WARN(kTarget, "/Index contained an odd number of integers");
      break;
    }
    if (const auto count = items[i + 1].as_number()) {
      // Numbers that no object can have are refused: cut to 32 bits, they would name others.
      if (*first < 0 || *count < 0 || *first + *count > double{kMaxObjectNumber} + 1)
        return std::unexpected(platform::IoError(
            platform::IoErrorKind::InvalidInput,
            fmt::format("the cross-reference stream's /Index holds the subsection {} {}, beyond "
                        "the object numbers 0 to {}",
                        format_number(*first), format_number(*count), kMaxObjectNumber)));
      subsections.push_back({platform::saturating_cast<std::uint64_t>(*first),
                             platform::saturating_cast<std::uint64_t>(*count)});
    } else {
      LOG_WARN(kTarget, "Unexpected {} in /XRefStm's /Index.", display_rendered(items[i + 1]));
    }
    i += 2;
  }
  return subsections;
}

XrefStream XrefStream::read_rows(ByteReader& decoded, const std::vector<Subsection>& subsections,
                                 const Widths& widths) {
  XrefStream section;
  section.widths_ = widths;
  // One buffer of the row width is refilled for every row, and read_exact must fill it completely
  // or the subsection ends there.
  std::string row(section.row_width(), '\0');
  for (const Subsection& subsection : subsections) {
    std::string rows;
    for (std::uint64_t i = 0; i < subsection.count; ++i) {
      // A chain of sections may decode the same rows many times over; the caller refuses the
      // request.
      if (rows.size() + row.size() > rows.capacity() &&
          !platform::request_memory_allows(2 * rows.capacity() + row.size()))
        break;
      // A short stream keeps the rows already read for this subsection. Later subsections still
      // try to read and keep whatever they get, which may be nothing.
      if (auto filled = read_exact(decoded, row); !filled) {
        LOG_WARN(kTarget, "/XRefStm stream was shorter than expected: {}", filled.error().text());
        break;
      }
      rows += row;
    }
    // A repeated first number replaces the rows stored under it. read_index's bound keeps the
    // first number within 32 bits.
    section.subsections_[static_cast<std::uint32_t>(subsection.first)] = std::move(rows);
  }

  std::uint64_t left = 0;
  std::array<char, 4096> drain{};
  // Whatever the subsections did not use is read to its end in 4096-byte chunks and only counted.
  // A stream with trailing bytes therefore still loads, with a warning that gives their number.
  while (true) {
    auto count = decoded.read(drain);
    if (!count) {
      LOG_ERROR(kTarget, "error while read /XRefStm: {}", count.error().text());
      break;
    }
    if (*count == 0) break;
    left += *count;
  }
  if (left > 0) LOG_WARN(kTarget, "{} bytes left unread in /XRefStm", left);
  return section;
}

// upper_bound minus one finds the subsection with the greatest first number not above `number`. A
// number below every subsection, or past the rows its subsection holds, is NotPresent. With W [1 2
// 1], a subsection starting at 10 and number 12, the row starts at byte (12-10)*4 = 8.
XrefEntry XrefStream::lookup_raw(std::uint32_t number) const {
  auto found = subsections_.upper_bound(number);
  if (found == subsections_.begin()) return {XrefEntry::NotPresent{}};
  --found;
  const std::uint64_t width = row_width();
  const std::uint64_t at = std::uint64_t{number - found->first} * width;
  const std::string& rows = found->second;
  if (at >= rows.size()) return {XrefEntry::NotPresent{}};
  const std::string_view row(rows.data() + at, width);

  // A type field of width zero makes every row type 1. For example, the row 01 00 0F 00 under W [1
  // 2 1] splits into type 1, second 15 and third 0: an object at offset 15 with generation 0.
  const std::uint64_t type = widths_[0] == 0 ? 1 : big_endian(row.substr(0, widths_[0]));
  const std::uint64_t second = big_endian(row.substr(widths_[0], widths_[1]));
  const std::uint64_t third = big_endian(row.substr(widths_[0] + widths_[1], widths_[2]));
  LOG_TRACE(kTarget, "split row in /XRefStm into {} {} {}", type, second, third);
  // Numbers beyond what their fields can mean are refused by name, not cut to their low bits.
  switch (type) {
    case 0: return {XrefEntry::Free{}};
    case 1:
      if (third > 0xFFFF) break;
      return {XrefEntry::Offset{second, static_cast<std::uint16_t>(third)}};
    case 2:
      if (second > kMaxObjectNumber || third > 0xFFFFFFFF) break;
      return {XrefEntry::Compressed{static_cast<std::uint32_t>(second),
                                    static_cast<std::uint32_t>(third)}};
    default:
      LOG_WARN(kTarget, "unknown row type in /XRefStm: {}", type);
      return {XrefEntry::NotPresent{}};
  }
  LOG_WARN(kTarget, "impossible row in /XRefStm for object {}: {} {} {}", number, type, second,
           third);
  return {XrefEntry::Malformed::of(row)};
}

// Gives the highest number the last subsection covers: one starting at 10 with 5 whole rows ends
// at 14. A map holding only an empty subsection at 0 gives 0.
std::uint32_t XrefStream::max_object_number() const {
  if (subsections_.empty()) return 0;
  const auto& [first, rows] = *subsections_.rbegin();
  const std::uint64_t end = std::uint64_t{first} + rows.size() / row_width();
  return end == 0 ? 0 : platform::saturating_narrow<std::uint32_t>(end - 1);
}

}  // namespace quirepdf::cos
