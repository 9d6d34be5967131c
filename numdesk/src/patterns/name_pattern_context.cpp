/*
 * Holds one int64 per numbered token kind plus the document's file name. SetDocument fills the
 * per-document numbers, NextPage advances the page and current Bates numbers, and NextDocument the
 * document number. Every addition stops at the int64 range's ends instead of wrapping.
 */
#include "patterns/name_pattern_context.hpp"

#include <limits>

#include "patterns/file_name_rules.hpp"

namespace numdesk {
namespace {

// Numbers come from the user and from files; they stop at the range's ends instead of wrapping.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // __builtin_add_overflow is a GCC and Clang builtin that reports overflow instead of wrapping;
  // the sum can only leave the range in the direction of b's sign, which picks the end to return.
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

void NamePatternContext::Reset() {
  numbers_.fill(1);
  Slot(TokenKind::kLastBates) = 2;
  file_name_.clear();
}

std::int64_t NamePatternContext::Number(TokenKind kind) const {
  // at() throws std::out_of_range for any index past the array.
  return numbers_.at(static_cast<std::size_t>(kind));
}

void NamePatternContext::SetNumber(TokenKind kind, std::int64_t value) { Slot(kind) = value; }

std::int64_t& NamePatternContext::Slot(TokenKind kind) {
  return numbers_.at(static_cast<std::size_t>(kind));
}

void NamePatternContext::SetDocument(std::string_view path, std::int64_t first_bates_number,
                                     std::int32_t page_count, std::int64_t document_number) {
  Slot(TokenKind::kPageNumber) = 1;
  Slot(TokenKind::kPageCount) = page_count;
  Slot(TokenKind::kDocNumber) = document_number;
  Slot(TokenKind::kBatesNumber) = first_bates_number;
  Slot(TokenKind::kFirstBates) = first_bates_number;
  // First 100 with 5 pages gives last 104; a page count of 0 gives 99.
  Slot(TokenKind::kLastBates) = SaturatingAdd(first_bates_number, std::int64_t{page_count} - 1);
  // "/docs/scan.pdf" gives "scan".
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  file_name_ = StripKnownExtension(name);
}

void NamePatternContext::NextPage() {
  Slot(TokenKind::kPageNumber) = SaturatingAdd(Slot(TokenKind::kPageNumber), 1);
  Slot(TokenKind::kBatesNumber) = SaturatingAdd(Slot(TokenKind::kBatesNumber), 1);
}

void NamePatternContext::NextDocument() {
  Slot(TokenKind::kDocNumber) = SaturatingAdd(Slot(TokenKind::kDocNumber), 1);
}

}  // namespace numdesk
