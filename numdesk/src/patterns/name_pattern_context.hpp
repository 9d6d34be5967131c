#pragma once
// The numbers of a run that name patterns render: set per document, advanced per page.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "patterns/token_kind.hpp"

namespace numdesk {

class NamePatternContext {
 public:
  NamePatternContext() { Reset(); }

  // Every number 1, except the last Bates number of the document, which is 2; no file name.
  void Reset();

  // The number that codes of a numbered kind read and write; throws std::out_of_range for
  // kFileName and kNoBatesNumber, which have none.
  std::int64_t Number(TokenKind kind) const;
  void SetNumber(TokenKind kind, std::int64_t value);

  // The document's file name without folder and known extension (UTF-8), for "[file-name]".
  const std::string& FileName() const { return file_name_; }

  // Starts a document at page 1. The run-level numbers (last Bates number of the run, last
  // document number) belong to whoever plans the run and are left alone. The path's folder
  // ends at its last "/"; the last Bates number stops at the int64 range's end.
  void SetDocument(std::string_view path, std::int64_t first_bates_number, std::int32_t page_count,
                   std::int64_t document_number);
  // Page number and current Bates number + 1; a number at the top of the range stays there.
  void NextPage();
  // Document number + 1, staying at the top of the range.
  void NextDocument();

  friend bool operator==(const NamePatternContext&, const NamePatternContext&) = default;

 private:
  std::int64_t& Slot(TokenKind kind);

  std::array<std::int64_t, kNumberedKindCount> numbers_{};
  std::string file_name_;
};

}  // namespace numdesk
