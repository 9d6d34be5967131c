// Reading the identify command's output: one line per frame.
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "magick/identify.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";

// A page claimed taller than any paper that offices scan (tabloid's 17 inches, and room for
// a scanner's margins) has a density that its file misstates, most often as 72 per inch: it is
// taken for a letter page, as tall as kAssumedPageInches.
constexpr float kTallestPaperInches = 18.0f;
constexpr float kAssumedPageInches = 11.0f;
constexpr float kCentimetresPerInch = 2.54f;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && is_space(line[at])) ++at;
    if (at == line.size()) return fields;
    const std::size_t start = at;
    while (at < line.size() && !is_space(line[at])) ++at;
    fields.push_back(line.substr(start, at - start));
  }
}

// Lines as split at line feeds, a carriage return before one dropped; a final line feed
// opens no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

platform::Result<float> parse_float(std::string_view field) {
  std::string_view digits = field;
  if (digits.starts_with('+') && !digits.substr(1).starts_with('-')) digits.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
    return platform::fail(NumberParseError{std::string(field)});
  return value;
}

// An optional sign and decimal digits, within 32 bits.
std::optional<std::int32_t> parse_int(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty() || field.front() == '+') return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// The EXIF orientation value (1 to 8) of a field that gives it as a number or by
// ImageMagick's name for it; 0 for anything else.
std::int32_t orientation_value(std::string_view field) {
  if (std::optional<std::int32_t> number = parse_int(field)) return *number;
  constexpr std::string_view kNames[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (field == kNames[i]) return static_cast<std::int32_t>(i + 1);
  return 0;
}

// Quarter turns clockwise for display; the mirrored orientations are not turned.
std::uint8_t rotation_of(std::int32_t orientation) {
  switch (orientation) {
    case 6: return 1;
    case 3: return 2;
    case 8: return 3;
    default: return 0;
  }
}

// ImageMagick 6 says "True" or "False"; 7 names the alpha channel's trait, "Undefined" for none.
bool names_alpha(std::string_view field) {
  return !field.empty() && field != "False" && field != "Undefined";
}

// The kind from the fields after the units; a field that is missing stays empty.
void read_kind(const std::vector<std::string_view>& fields, PageInfo& page) {
  const auto field = [&](std::size_t index) {
    return index < fields.size() ? fields[index] : std::string_view();
  };
  page.colour_space = field(7);
  page.has_alpha = names_alpha(field(8));
  page.progressive = field(9) == "JPEG";
  const std::string_view depth = field(10);
  std::from_chars(depth.data(), depth.data() + depth.size(), page.depth);
  page.photometric = field(11);
}

platform::Result<PageInfo> parse_page_line(std::string_view line) {
  const std::vector<std::string_view> fields = split_fields(line);
  if (fields.size() < 5)
    return platform::fail(platform::IoError(
        platform::IoErrorKind::InvalidData,
        fmt::format("identify described a frame with {} fields instead of at least 5: \"{}\"",
                    fields.size(), line)));
  float numbers[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    auto number = parse_float(fields[i + 1]);
    if (!number) return platform::fail(std::move(number.error()));
    numbers[i] = *number;
  }
  const auto [width, height, read_x, read_y] = numbers;
  float x_resolution = read_x;
  float y_resolution = read_y;
  if (fields.size() > 6 && fields[6] == "PixelsPerCentimeter") {
    x_resolution *= kCentimetresPerInch;
    y_resolution *= kCentimetresPerInch;
  }
  const std::uint8_t rotation = fields.size() > 5 ? rotation_of(orientation_value(fields[5])) : 0;

  const float inches = height / y_resolution;
  if (inches > kTallestPaperInches) {
    LOG_TRACE(kTarget, "Page claimed to be {} inches tall.  Pretending it's 11.", inches);
    const float factor = inches / kAssumedPageInches;
    x_resolution *= factor;
    y_resolution *= factor;
  }
  // Text is sized by the density the page is drawn at, the assumed one for a misstated page.
  const float scale = y_resolution / 72.0f;
  PageInfo page{std::string(fields[0]), width, height, x_resolution, y_resolution, scale, rotation};
  read_kind(fields, page);
  return page;
}

}  // namespace

std::string NumberParseError::text() const {
  return fmt::format("invalid float literal \"{}\"", field);
}

std::string NumberParseError::debug() const {
  return fmt::format("NumberParseError {{ field: \"{}\" }}", field);
}

platform::Result<std::vector<PageInfo>> parse_identify_output(std::string_view output) {
  if (!platform::is_valid_utf8(output))
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidData,
                                            "stream did not contain valid UTF-8"));
  std::vector<PageInfo> pages;
  for (std::string_view line : split_lines(output)) {
    auto page = parse_page_line(line);
    if (!page) return platform::fail(std::move(page.error()));
    pages.push_back(std::move(*page));
  }
  return pages;
}

}  // namespace numerengine::magick
