#include "labels/label_sheet_size.hpp"

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>

#include "labels/label_drawing.hpp"

namespace numdesk {
namespace {

// Beyond its content, a page costs its dictionary and the content stream's dictionary and
// keywords, with object numbers of up to ten digits, two cross-reference lines and its
// entry in the Kids array: under 300 bytes.
constexpr std::uint64_t kPageObjectBytes = 512;
// The catalog, page tree, MediaBox, private data, page labels, font, the table's head and
// the trailer, besides the file name that the private data may hold.
constexpr std::uint64_t kFixedBytes = 16384;
// Covers what drawing ahead cannot see: numbers whose text does not grow with their value
// (Roman numerals), the last digits of positions and shifts, and the hundredths of a size
// and leading that a text shrunk to its label writes.
constexpr std::uint64_t kLabelSlack = 40;
constexpr std::string_view kFontName = "BatesFont1";

std::int64_t SaturatingAdd(std::int64_t value, std::uint64_t add) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t base = std::max<std::int64_t>(value, 0);
  return add > static_cast<std::uint64_t>(kMax - base) ? kMax
                                                       : base + static_cast<std::int64_t>(add);
}

// The settings at a document with the longest path and the most pages, every number raised
// by the sheet's label count: no label of the sheet has a longer text.
StampSettings LongestTextSettings(const StampSettings& settings,
                                  const std::vector<LabelDocument>& documents,
                                  std::uint64_t labels) {
  StampSettings worst = settings.Clone();
  std::u16string_view path;
  std::uint32_t pages = 0;
  for (const LabelDocument& document : documents) {
    if (document.path.size() > path.size()) path = document.path;
    pages = std::max(pages, document.page_count);
  }
  worst.BeginDocument(path, static_cast<std::int32_t>(std::min<std::uint32_t>(
                                pages, std::numeric_limits<std::int32_t>::max())));
  NamePatternContext& context = worst.Context();
  for (int kind = 0; kind < kNumberedKindCount; ++kind) {
    const auto token = static_cast<TokenKind>(kind);
    context.SetNumber(token, SaturatingAdd(context.Number(token), labels));
  }
  return worst;
}

std::uint64_t WrittenSize(std::ostringstream& out) {
  return static_cast<std::uint64_t>(out.view().size());
}

}  // namespace

std::uint64_t LabelCount(const std::vector<LabelDocument>& documents) {
  std::uint64_t count = 0;
  for (const LabelDocument& document : documents)
    count += std::max<std::uint32_t>(document.page_count, 1);
  return count;
}

SheetSizeBound BoundSheetSize(const StampSettings& settings, const LabelPaperLayout& layout,
                              const std::vector<LabelDocument>& documents, double margin) {
  const std::uint64_t labels = LabelCount(documents);
  SheetSizeBound bound{
      kFixedBytes, kPageObjectBytes, 0,
      static_cast<std::uint64_t>(layout.rows) * static_cast<std::uint64_t>(layout.columns)};
  for (const LabelDocument& document : documents) bound.fixed_bytes += 4 * document.path.size();
  // Without a font (size 0) pages carry neither labels nor the hint.
  if (settings.FontSizer().PointSize() == 0) return bound;

  std::ostringstream hint;
  DrawHint(kFontName, settings.FontSizer().Metrics(), layout, hint);
  bound.page_bytes += WrittenSize(hint);

  StampSettings worst = LongestTextSettings(settings, documents, labels);
  // Both sides, for labels that alternate.
  for (int side = 0; side < 2; ++side) {
    const std::string text = worst.RenderBatesText();
    for (std::int32_t row = 0; row < layout.rows; ++row) {
      for (std::int32_t column = 0; column < layout.columns; ++column) {
        std::ostringstream label;
        DrawLabel(text, kFontName, worst.FontSizer(), LabelBox(layout, row, column), label, margin,
                  worst.LocationBits());
        bound.label_bytes = std::max(bound.label_bytes, WrittenSize(label));
      }
    }
    worst.NextPage();
  }
  bound.label_bytes += kLabelSlack;
  return bound;
}

std::uint64_t SheetSizeBound::Bytes(std::uint64_t labels) const {
  const std::uint64_t pages = (labels + labels_per_page - 1) / labels_per_page;
  return fixed_bytes + pages * page_bytes + labels * label_bytes;
}

std::uint64_t SheetSizeBound::MaxLabels(std::uint64_t limit) const {
  if (limit < fixed_bytes) return 0;
  const std::uint64_t room = limit - fixed_bytes;
  const std::uint64_t full_page = page_bytes + labels_per_page * label_bytes;
  const std::uint64_t full_pages = room / full_page;
  const std::uint64_t rest = room - full_pages * full_page;
  std::uint64_t extra = 0;
  if (rest > page_bytes) {
    extra = label_bytes == 0 ? labels_per_page - 1 : (rest - page_bytes) / label_bytes;
    extra = std::min(extra, labels_per_page - 1);
  }
  return full_pages * labels_per_page + extra;
}

SheetTooLargeError::SheetTooLargeError(std::uint64_t max_labels)
    : std::runtime_error("This sheet would be larger than a PDF file can be: at most " +
                         std::to_string(max_labels) + " labels.") {}

}  // namespace numdesk
