#pragma once
// How large a label sheet grows: an upper bound of its bytes, from labels drawn ahead with
// the longest text the sheet's labels can have, and from it the most labels a sheet can hold
// while every offset in it keeps to the ten digits of a cross-reference table.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "labels/label_papers.hpp"
#include "labels/label_sheet_writer.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

struct SheetSizeBound {
  std::uint64_t fixed_bytes;  // header, fixed objects, cross-reference table head, trailer
  std::uint64_t page_bytes;   // each page's objects, hint line and cross-reference lines
  std::uint64_t label_bytes;  // each label
  std::uint64_t labels_per_page;

  std::uint64_t Bytes(std::uint64_t labels) const;
  // The most labels whose sheet stays within `limit` bytes.
  std::uint64_t MaxLabels(std::uint64_t limit) const;
};

SheetSizeBound BoundSheetSize(const StampSettings& settings, const LabelPaperLayout& layout,
                              const std::vector<LabelDocument>& documents, double margin);

// Each document gives one label per page, and one when it has none.
std::uint64_t LabelCount(const std::vector<LabelDocument>& documents);

// "This sheet would be larger than a PDF file can be: at most N labels."
class SheetTooLargeError : public std::runtime_error {
 public:
  explicit SheetTooLargeError(std::uint64_t max_labels);
};

}  // namespace numdesk
