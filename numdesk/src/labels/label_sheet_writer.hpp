#pragma once
// Writes a label sheet: one label per page of every listed document (at least one per
// document), each carrying that page's Bates text, on one label paper. The label thread calls
// Begin, then NextLabel until it returns false, then Save. Each page goes to the file as soon
// as it is full, so memory stays the same however many labels the sheet has.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "labels/label_papers.hpp"
#include "platform/unique_fd.hpp"
#include "stamp/stamp_settings.hpp"
#include "vitrel/obj.hpp"

namespace numdesk {

struct LabelDocument {
  std::u16string path;
  std::uint32_t page_count = 0;
};

// Labels run left to right along a row with this flag; with any other, down a column.
inline constexpr std::int32_t kLabelsAlongRows = 0;

class LabelSheetWriter {
 public:
  // A margin that does not fit the label (negative, or twice it above the label's width or
  // height) is replaced by this one.
  static constexpr double kFallbackMargin = 8;

  // With `output_file`, a new empty file open for reading and writing that `output_path`
  // names, the sheet is written through it; else the file is made at `output_path`.
  LabelSheetWriter(std::unique_ptr<StampSettings> settings, const LabelPaperLayout& layout,
                   std::vector<LabelDocument> documents, std::u16string output_path,
                   std::int32_t label_layout_flag, platform::UniqueFd output_file = {});
  ~LabelSheetWriter();
  LabelSheetWriter(const LabelSheetWriter&) = delete;
  LabelSheetWriter& operator=(const LabelSheetWriter&) = delete;

  // The most labels that a sheet of `documents` with `settings` on `layout` may have: more
  // would make a file larger than a PDF's offsets reach.
  static std::uint64_t MaxLabels(const StampSettings& settings, const LabelPaperLayout& layout,
                                 const std::vector<LabelDocument>& documents);

  // Creates the file, replacing one that exists, with the sheet's fixed objects.
  // SheetTooLargeError, before any file is touched, when the documents have more labels than
  // MaxLabels.
  void Begin();
  // Draws the next label; false, having drawn nothing, once every document is done.
  bool NextLabel();
  // Completes the page tree and writes the file.
  void Save();

  // The sum of the documents' page counts, the progress basis.
  std::int64_t TotalLabels() const { return total_labels_; }
  StampSettings& Settings() { return *settings_; }

 private:
  void BeginDocument();
  void NewPage();
  void FinishPage();
  // Moves the grid on by one label; true when that filled the page.
  bool AdvanceGrid();

  std::unique_ptr<StampSettings> settings_;
  std::vector<LabelDocument> documents_;
  std::int64_t total_labels_ = 0;
  LabelPaperLayout layout_;
  Cos::RefCPtr<Cos::Doc> doc_;
  std::u16string output_path_;
  platform::UniqueFd output_file_;
  std::size_t document_index_ = 0;
  std::uint32_t labels_drawn_ = 0;
  std::int32_t row_ = 0;
  std::int32_t column_ = 0;
  Cos::RefCPtr<Cos::Obj> page_;
  std::ostringstream content_;
  std::string font_resource_name_;
  Cos::RefCPtr<Cos::Obj> font_;
  Cos::RefCPtr<Cos::Obj> pages_;
  Cos::RefCPtr<Cos::Obj> kids_;
  Cos::RefCPtr<Cos::Obj> media_box_;
  std::int32_t label_layout_flag_;
  std::int32_t* inner_;
  std::int32_t* outer_;
  std::int32_t inner_limit_;
  std::int32_t outer_limit_;
  double margin_;
};

}  // namespace numdesk
