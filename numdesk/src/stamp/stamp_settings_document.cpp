// The stamp settings' part of a new label-sheet PDF.
#include <filesystem>

#include "stamp/pdf_objects.hpp"
#include "stamp/stamp_settings.hpp"
#include "vitrel/factories.hpp"

namespace numdesk {
namespace {

// The last component of the path bytes the document was created with.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Cos::RefCPtr<Cos::Obj> NewFont(const Cos::RefCPtr<Cos::Doc>& doc, const pdf::FontMetrics& metrics) {
  Cos::RefCPtr<Cos::Obj> font = doc->AddIndirect(Cos::NewDict(doc));
  font->Set("Type", Cos::NewName(doc, "Font"));
  font->Set("Subtype", Cos::NewName(doc, "Type1"));
  font->Set("Encoding", Cos::NewName(doc, "WinAnsiEncoding"));
  font->Set("BaseFont", Cos::NewName(doc, metrics.PostScriptName()));
  font->Set("FirstChar", Cos::NewNumber(doc, metrics.FirstChar()));
  font->Set("LastChar", Cos::NewNumber(doc, metrics.WidthCount() + metrics.FirstChar() - 1));
  return font;
}

}  // namespace

Cos::RefCPtr<Cos::Obj> StampSettings::PrepareDocument(const Cos::RefCPtr<Cos::Doc>& doc) {
  const Cos::RefCPtr<Cos::Obj> catalog = GetCatalog(doc);
  const Cos::RefCPtr<Cos::Obj> entry = GetPieceInfoEntry(catalog);
  if (!document_name_.Text().empty() && !entry->Get("FileName")->Deref()->IsString())
    entry->Set("FileName", Cos::NewString(doc, FileNameOf(doc->GetFileName())));

  if (!page_label_.Text().empty()) {
    const Cos::RefCPtr<Cos::Obj> labels = Cos::NewDict(doc);
    page_label_numbers_ = doc->AddIndirect(Cos::NewArray(doc));
    // A number tree must say how page 0 is labelled: with plain page numbers, as a reader
    // shows the pages of a file without labels.
    const Cos::RefCPtr<Cos::Obj> first_label = Cos::NewDict(doc);
    first_label->Set("S", Cos::NewName(doc, "D"));
    page_label_numbers_->PushBack(Cos::NewNumber(doc, 0));
    page_label_numbers_->PushBack(first_label);
    labels->Set("Nums", page_label_numbers_);
    const Cos::RefCPtr<Cos::Obj> old_labels = catalog->Get("PageLabels");
    catalog->Set("PageLabels", labels);
    // Undo puts back what the catalog had; a new file had nothing, kept as a null object.
    if (!entry->Has("PageLabels"))
      entry->Set("PageLabels",
                 old_labels->IsIndirect() ? old_labels : doc->AddIndirect(old_labels->Clone()));
  }

  if (font_sizer_.PointSize() == 0) return Cos::NewNull(doc);
  location_bits_ = base_location_bits_;
  const Cos::RefCPtr<Cos::Obj> font = NewFont(doc, font_sizer_.Metrics());
  const Cos::RefCPtr<Cos::Obj> fonts = entry->Get("Fonts")->Deref();
  if (fonts->IsArray()) {
    fonts->PushBack(font);
  } else {
    const Cos::RefCPtr<Cos::Obj> new_fonts = Cos::NewArray(doc);
    new_fonts->PushBack(font);
    entry->Set("Fonts", new_fonts);
  }
  return font;
}

}  // namespace numdesk
