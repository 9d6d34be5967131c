// Finding the "%PDF-" header and its version.
#include <array>

#include "cos/parser.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"

namespace quirepdf::cos {
namespace {

// Only this many leading bytes are searched, so a "%PDF-" lying further in is not found.
constexpr std::size_t kHeaderWindow = 4096;

// A greedy run of ASCII digits from `at`, saturated to 255; none when there is no digit.
std::optional<std::uint8_t> read_digits(std::string_view bytes, std::size_t& at) {
  const std::size_t start = at;
  std::uint64_t value = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    // The cap at 1000 keeps a long digit run from overflowing, and the value then saturates, e.g.
    // "300" gives 255.
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(bytes[at] - '0'), 1000);
    ++at;
  }
  if (at == start) return std::nullopt;
  return platform::saturating_narrow<std::uint8_t>(value);
}

}  // namespace

std::optional<Header> detect_header(ByteReader& reader) {
  std::array<char, kHeaderWindow> buffer{};
  auto count = reader.read(buffer);
  if (!count) return std::nullopt;
  const std::string_view bytes(buffer.data(), *count);
  // The header may sit after other bytes, and its offset is kept in the result.
  const std::size_t offset = bytes.find("%PDF-");
  if (offset == std::string_view::npos) return std::nullopt;

  std::size_t at = offset + 5;
  const auto major = read_digits(bytes, at);
  if (at < bytes.size() && bytes[at] == '.') ++at;
  const auto minor = read_digits(bytes, at);
  // Missing digits fall back to 1.0, e.g. a bare "%PDF-" gives 1.0.
  const Header header{offset, major.value_or(1), minor.value_or(0)};
  // Versions up to 1.x and 2.0 pass quietly, while 2.1 or 3.0 warn. The header is returned either
  // way.
  if (!(header.major <= 1 || (header.major == 2 && header.minor == 0)))
    LOG_WARN("quirepdf::cos", "This software was not designed to work with PDF version {}.{}.",
             header.major, header.minor);
  return header;
}

}  // namespace quirepdf::cos
