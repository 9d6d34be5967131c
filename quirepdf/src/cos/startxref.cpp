/*
 * Finds the last "startxref" keyword before an optional end offset with a backward search, then
 * reads the integer after it with the shared object parser. The search works on `file` and the
 * parse on `reader`, so both must read the same bytes. A missing keyword and a missing or
 * non-integer value both fail as InvalidData; errors from the search, seek or parse are passed on
 * unchanged.
 */
#include "cos/startxref.hpp"

#include "cos/parser.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"
#include "reverse_find.hpp"

namespace quirepdf::cos {
namespace {

constexpr const char* kTarget = "quirepdf::cos::doc";

}  // namespace

platform::Result<Startxref> read_startxref(ReadWriteSeek& file, BufferedReader& reader,
                                           const std::string& label,
                                           std::optional<std::uint64_t> end) {
  auto found = reverse_find(file, "startxref", 0, end);
  if (!found) return platform::fail(std::move(found.error()));
  // The search gives an optional offset inside its result: an empty one means no keyword in range,
  // which is bad data rather than an I/O error.
  if (!*found) {
    LOG_ERROR(kTarget, "{}: Failed to find startxref.", label);
    return platform::fail(platform::IoError(
        platform::IoErrorKind::InvalidData,
        "the file has no startxref, so its cross-reference data cannot be found"));
  }
  // The reader must sit on the keyword's first byte, so that expect_keyword consumes it before the
  // number.
  if (auto moved = reader.seek_to(**found); !moved) return platform::fail(std::move(moved.error()));
  ParseState state = ParseState::over_file(reader, label);
  expect_keyword(state, "startxref");
  state.skip_whitespace();
  auto parsed = parse_object(state);
  if (!parsed) return platform::fail(std::move(parsed.error()));
  // There must be an object, flagged as an integer, with a numeric value; a real such as 1.5 is
  // refused.
  const bool integer = *parsed && (*parsed)->is_integer && (*parsed)->object.as_number();
  if (!integer) {
    LOG_ERROR(kTarget, "{}: expect integer to follow startxref", state.position_text());
    return platform::fail(
        platform::IoError(platform::IoErrorKind::InvalidData,
                          "the file has no cross-reference offset after startxref"));
  }
  // The saturating cast keeps the value in range, so a negative integer cannot wrap into a huge
  // offset.
  return Startxref{**found,
                   platform::saturating_cast<std::uint64_t>(*(*parsed)->object.as_number())};
}

}  // namespace quirepdf::cos
