/*
 * Writes a label sheet as a PDF, one page at a time. Begin first checks the labels against the
 * size bound. It then creates the document with its catalog, its page tree and the MediaBox and
 * font that every page shares. Each NextLabel draws one label into content_ at the grid cell of
 * row_ and column_. It opens a page at cell 0,0 and writes that page out once AdvanceGrid reports
 * the grid full. Save then sets the page count and finishes the file. The calls must come in that
 * order.
 */
#include "labels/label_sheet_writer.hpp"

#include <utility>

#include "labels/label_drawing.hpp"
#include "stamp/pdf_objects.hpp"
#include "labels/label_sheet_size.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/ref_array.hpp"
#include "vitrel/text_writer.hpp"

namespace numdesk {
namespace {

constexpr std::string_view kHeader = "%PDF-1.4\n";

// The margin fits only when twice it fits both label sides. For example, a distance of 20 on a 126
// by 36 label gives 40, which is more than 36, so the margin becomes 8.
double LabelMargin(double distance, const LabelPaperLayout& layout) {
  const bool fits =
      distance >= 0 && 2 * distance <= layout.label_width && 2 * distance <= layout.label_height;
  return fits ? distance : LabelSheetWriter::kFallbackMargin;
}

}  // namespace

// margin_ reads settings_ after it was moved in, which relies on settings_ being declared before
// margin_.
LabelSheetWriter::LabelSheetWriter(std::unique_ptr<StampSettings> settings,
                                   const LabelPaperLayout& layout,
                                   std::vector<LabelDocument> documents, std::u16string output_path,
                                   std::int32_t label_layout_flag, platform::UniqueFd output_file)
    : settings_(std::move(settings)),
      documents_(std::move(documents)),
      layout_(layout),
      output_path_(std::move(output_path)),
      output_file_(std::move(output_file)),
      label_layout_flag_(label_layout_flag),
      margin_(LabelMargin(settings_->DistanceInPoints(), layout)) {
  for (const LabelDocument& document : documents_) total_labels_ += document.page_count;
  // Along rows, column_ is the inner counter, so with 3 columns the cells run 0,0 then 0,1, 0,2
  // and 1,0.
  const bool along_rows = label_layout_flag_ == kLabelsAlongRows;
  inner_ = along_rows ? &column_ : &row_;
  outer_ = along_rows ? &row_ : &column_;
  inner_limit_ = along_rows ? layout_.columns : layout_.rows;
  outer_limit_ = along_rows ? layout_.rows : layout_.columns;
}

LabelSheetWriter::~LabelSheetWriter() {
  // The document and its objects hold each other until it is closed.
  page_ = {};
  font_ = {};
  pages_ = {};
  kids_ = {};
  media_box_ = {};
  if (doc_) doc_->Close();
}

// Restarts the stamp numbering for the document at document_index_, which must be in range.
void LabelSheetWriter::BeginDocument() {
  const LabelDocument& document = documents_[document_index_];
  settings_->BeginDocument(document.path, static_cast<std::int32_t>(document.page_count));
}

std::uint64_t LabelSheetWriter::MaxLabels(const StampSettings& settings,
                                          const LabelPaperLayout& layout,
                                          const std::vector<LabelDocument>& documents) {
  // This uses the same margin rule as the constructor, so the labels drawn ahead to find the bound
  // match those NextLabel draws.
  return BoundSheetSize(settings, layout, documents,
                        LabelMargin(settings.DistanceInPoints(), layout))
      .MaxLabels(Cos::TextWriter::kMaxOffset);
}

void LabelSheetWriter::Begin() {
  // The check runs before any file is created or changed.
  const std::uint64_t max_labels = MaxLabels(*settings_, layout_, documents_);
  if (LabelCount(documents_) > max_labels) throw SheetTooLargeError(max_labels);

  settings_->ClearDodge();
  if (!documents_.empty()) BeginDocument();
  NamePatternContext& context = settings_->Context();
  // The document count becomes the last document's number. For example, a first number of 5 with 3
  // documents gives 7.
  context.SetNumber(TokenKind::kDocCount, context.Number(TokenKind::kDocNumber) +
                                              static_cast<std::int64_t>(documents_.size()) - 1);

  // The descriptor is released into the document, so output_file_ no longer holds it afterwards.
  doc_ = output_file_.valid() ? Cos::Doc::CreateOn(output_file_.release(), output_path_)
                              : Cos::Doc::Create(output_path_, true);
  doc_->StartWriting(kHeader);
  const Cos::RefCPtr<Cos::Obj> catalog = GetCatalog(doc_);
  catalog->Set("Type", Cos::NewName(doc_, "Catalog"));
  pages_ = doc_->AddIndirect(Cos::NewDict(doc_));
  catalog->Set("Pages", pages_);
  pages_->Set("Type", Cos::NewName(doc_, "Pages"));
  // Only the page numbers are kept: the pages themselves are written as they are filled.
  pages_->Set("Kids", Cos::NewRefArray(doc_));
  kids_ = pages_->Get("Kids");

  // One indirect MediaBox, which every page refers to.
  media_box_ = doc_->AddIndirect(Cos::NewArray(doc_));
  for (const double value : {0.0, 0.0, layout_.page_width, layout_.page_height})
    media_box_->PushBack(Cos::NewReal(doc_, value));

  // A null font here means the point size is 0, and pages then get no labels or hint.
  font_ = settings_->PrepareDocument(doc_);
}

bool LabelSheetWriter::AdvanceGrid() {
  // Resets the inner counter and carries into the outer one. A carry out of the outer one means
  // every cell is used and both counters are back at 0.
  if (++*inner_ < inner_limit_) return false;
  *inner_ = 0;
  if (++*outer_ < outer_limit_) return false;
  *outer_ = 0;
  return true;
}

bool LabelSheetWriter::NextLabel() {
  if (document_index_ >= documents_.size()) return false;
  // Cell 0,0 means the last page was finished, or none exists yet.
  if (row_ == 0 && column_ == 0) NewPage();

  // Without a font (size 0) the label stays blank: content names only fonts the page has.
  if (!font_->IsNull()) {
    DrawLabel(settings_->RenderBatesText(), font_resource_name_, settings_->FontSizer(),
              LabelBox(layout_, row_, column_), content_, margin_, settings_->LocationBits());
  }
  // The grid moves on before NextPage, so a full page is written before the next label opens a new
  // one.
  if (AdvanceGrid()) FinishPage();
  settings_->NextPage();

  // A document with page_count 0 still gets one label, because labels_drawn_ becomes 1 and the
  // test then fails.
  if (++labels_drawn_ < documents_[document_index_].page_count) return true;
  if (++document_index_ < documents_.size()) {
    BeginDocument();
    labels_drawn_ = 0;
    return true;
  }
  // page_ is empty here when the last label filled its page, which was then already written. The
  // false return comes on the next call.
  if (page_) FinishPage();
  return true;
}

void LabelSheetWriter::NewPage() {
  page_ = doc_->AddIndirect(Cos::NewDict(doc_));
  kids_->PushBack(page_);
  page_->Set("Type", Cos::NewName(doc_, "Page"));
  page_->Set("Parent", pages_);
  page_->Set("MediaBox", media_box_);
  // Clears the previous page's content so this page's stream starts empty.
  content_.str({});
  if (font_->IsNull()) {
    page_->Set("Resources", Cos::NewDict(doc_));
    return;
  }
  font_resource_name_ = GetFontResourceName(page_, font_);
  // The hint is drawn at the start of each page's content, before any label.
  DrawHint(font_resource_name_, settings_->FontSizer().Metrics(), layout_, content_);
}

void LabelSheetWriter::FinishPage() {
  const Cos::RefCPtr<Cos::Obj> contents = doc_->AddStream(content_.view());
  page_->Set("Contents", contents);
  // The page is complete: written now, in number order, and no longer kept.
  doc_->WriteNow(page_);
  doc_->WriteNow(contents);
  page_ = {};
}

void LabelSheetWriter::Save() {
  // kids_ holds one entry per page made, so its size is the page count.
  pages_->Set("Count", Cos::NewNumber(doc_, static_cast<std::int32_t>(kids_->Size())));
  doc_->Save(kHeader);
}

}  // namespace numdesk
