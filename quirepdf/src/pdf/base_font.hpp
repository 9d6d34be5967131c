#pragma once
// The metrics of the standard PDF fonts that the engine stamps with, looked up by base-font
// name. The engine embeds no font program, so these numbers are all it knows of a font.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quirepdf::pdf {

// Advance widths and kerning by one-byte PDFDocEncoding code, in thousandths of the font size.
class BaseFontMetrics {
 public:
  virtual ~BaseFontMetrics() = default;
  virtual std::int32_t width(std::uint8_t code) const = 0;
  // The adjustment when `right` follows `left`; negative values bring them closer.
  virtual std::int32_t kern(std::uint8_t left, std::uint8_t right) const = 0;
};

// A name that is none of the twelve fonts the engine stamps with.
struct UnknownBaseFont {
  std::string name;
  // "{name} is not one of the 14 predefined PDF fonts."
  std::string text() const;
  std::string debug() const;
};

// Exact, case-sensitive match of one of the twelve names: Times-Roman, Times-Bold,
// Times-Italic, Times-BoldItalic, Helvetica, Helvetica-Bold, Helvetica-Oblique,
// Helvetica-BoldOblique, Courier, Courier-Bold, Courier-Oblique, Courier-BoldOblique.
std::expected<std::reference_wrapper<const BaseFontMetrics>, UnknownBaseFont> lookup_base_font(
    std::string_view name);

}  // namespace quirepdf::pdf
