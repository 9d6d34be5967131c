// The stamp settings' numbering: documents and pages in turn, and the numbers and names they
// take.
#include <algorithm>
#include <utility>

#include "stamp/location_bits.hpp"
#include "stamp/stamp_settings.hpp"
#include "text/wide_text.hpp"

namespace numdesk {
namespace {

std::string Padded(const NamePattern& pattern, std::int64_t value) {
  return ZeroPadded(pattern.NumberFormatOf(value));
}

}  // namespace

std::int32_t StampSettings::StampedPages(std::int32_t page_count) const {
  return first_pages_only_ ? std::clamp(page_count, 0, 1) : page_count;
}

void StampSettings::BeginDocument(std::u16string_view path, std::int32_t page_count) {
  location_bits_ = base_location_bits_;
  const std::int64_t first = context_.Number(TokenKind::kBatesNumber);
  context_.SetDocument(WideToUtf8(path), first, page_count, context_.Number(TokenKind::kDocNumber));
  // A document's range is the numbers it takes: with first pages only, the one its first
  // page carries, so that the next document's range does not overlap it.
  if (first_pages_only_)
    context_.SetNumber(TokenKind::kLastBates, first + StampedPages(page_count) - 1);
}

void StampSettings::NextPage() {
  context_.NextPage();
  if (alternate_) location_bits_ = AlternateSide(location_bits_);
}

BatesRange StampSettings::GetBatesRange() const {
  if (!bates_.HasToken(TokenKind::kBatesNumber)) return {};
  const std::int64_t first = context_.Number(TokenKind::kFirstBates);
  const std::int64_t last = context_.Number(TokenKind::kLastBates);
  if (page_label_.Text().empty()) return {Padded(bates_, first), Padded(bates_, last)};
  // The labels of the first and the last stamped page, page numbers included: after the
  // stamped pages the context's page number stands past them.
  NamePatternContext labels = context_;
  labels.SetNumber(TokenKind::kBatesNumber, first);
  labels.SetNumber(TokenKind::kPageNumber, 1);
  std::string begin = page_label_.Render(labels);
  labels.SetNumber(TokenKind::kBatesNumber, last);
  labels.SetNumber(TokenKind::kPageNumber,
                   StampedPages(static_cast<std::int32_t>(context_.Number(TokenKind::kPageCount))));
  return {std::move(begin), page_label_.Render(labels)};
}

std::string StampSettings::FormatBatesRange() const {
  return Padded(bates_, context_.Number(TokenKind::kFirstBates)) + "-" +
         Padded(bates_, context_.Number(TokenKind::kBatesNumber) - 1) + " ";
}

std::u16string StampSettings::BuildDocumentName(std::u16string_view suffix) const {
  std::u16string name = Utf8ToWide(document_name_.Render(context_));
  if (!name.empty()) name += suffix;
  return name;
}

std::int64_t StampSettings::RestartDocument() {
  const std::int64_t first = context_.Number(TokenKind::kFirstBates);
  context_.SetNumber(TokenKind::kBatesNumber, first);
  return first;
}

}  // namespace numdesk
