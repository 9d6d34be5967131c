#include "pdf/base_font.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "pdf/font_metrics_table.hpp"

namespace quirepdf::pdf {
namespace {

class TableMetrics final : public BaseFontMetrics {
 public:
  // The pairs of each left byte are found once here: a stamp asks for every pair of its text
  // twice, on every page.
  explicit TableMetrics(const FontMetricsTable& table) : table_(table) {
    std::size_t at = 0;
    for (unsigned left = 0; left < 256; ++left) {
      first_[left] = at;
      while (at < table_.kerning.size() && table_.kerning[at].left == left) ++at;
    }
    first_[256] = at;
  }

  std::int32_t width(std::uint8_t code) const override { return table_.widths[code]; }

  std::int32_t kern(std::uint8_t left, std::uint8_t right) const override {
    const auto pairs = table_.kerning.subspan(first_[left], first_[left + 1] - first_[left]);
    const auto found = std::ranges::lower_bound(pairs, right, {}, &KerningPair::right);
    if (found == pairs.end() || found->right != right) return 0;
    return found->adjustment;
  }

 private:
  const FontMetricsTable& table_;
  std::array<std::size_t, 257> first_{};  // where the pairs of each left byte begin
};

// Courier and its faces: every glyph is 600 wide and nothing kerns.
class FixedPitchMetrics final : public BaseFontMetrics {
 public:
  std::int32_t width(std::uint8_t) const override { return 600; }
  std::int32_t kern(std::uint8_t, std::uint8_t) const override { return 0; }
};

const TableMetrics kTimesRoman(kTimesRomanMetrics);
const TableMetrics kTimesBold(kTimesBoldMetrics);
const TableMetrics kTimesItalic(kTimesItalicMetrics);
const TableMetrics kTimesBoldItalic(kTimesBoldItalicMetrics);
const TableMetrics kHelvetica(kHelveticaMetrics);
const TableMetrics kHelveticaBold(kHelveticaBoldMetrics);
const FixedPitchMetrics kCourier;

// The oblique Helvetica faces share the upright faces' metrics.
const std::array<std::pair<std::string_view, const BaseFontMetrics*>, 12> kFonts{{
    {"Times-Roman", &kTimesRoman},
    {"Times-Bold", &kTimesBold},
    {"Times-Italic", &kTimesItalic},
    {"Times-BoldItalic", &kTimesBoldItalic},
    {"Helvetica", &kHelvetica},
    {"Helvetica-Bold", &kHelveticaBold},
    {"Helvetica-Oblique", &kHelvetica},
    {"Helvetica-BoldOblique", &kHelveticaBold},
    {"Courier", &kCourier},
    {"Courier-Bold", &kCourier},
    {"Courier-Oblique", &kCourier},
    {"Courier-BoldOblique", &kCourier},
}};

}  // namespace

std::string UnknownBaseFont::text() const {
  return fmt::format("{} is not one of the 14 predefined PDF fonts.", name);
}

std::string UnknownBaseFont::debug() const {
  return fmt::format("UnknownBaseFont {{ name: \"{}\" }}", name);
}

std::expected<std::reference_wrapper<const BaseFontMetrics>, UnknownBaseFont> lookup_base_font(
    std::string_view name) {
  for (const auto& [known, metrics] : kFonts)
    if (known == name) return std::cref(*metrics);
  return std::unexpected(UnknownBaseFont{std::string(name)});
}

}  // namespace quirepdf::pdf
