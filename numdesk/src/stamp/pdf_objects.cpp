/*
 * Finds or makes the PDF objects the desktop writes into: the catalog, a private dictionary made
 * on demand, and a free font name per page.
 */
#include "stamp/pdf_objects.hpp"

#include <string_view>

#include "vitrel/factories.hpp"
#include "vitrel/page_helpers.hpp"

namespace numdesk {
namespace {

Cos::RefCPtr<Cos::Obj> GetOrAddDict(const Cos::RefCPtr<Cos::Obj>& parent, std::string_view key) {
  Cos::RefCPtr<Cos::Obj> value = parent->Get(key);
  // Deref follows an indirect reference, so an indirect dictionary is kept. Anything else, a
  // missing entry included, is replaced by a new indirect dictionary.
  if (value->Deref()->IsDict()) return value->Deref();
  const Cos::RefCPtr<Cos::Doc>& doc = parent->GetDoc();
  Cos::RefCPtr<Cos::Obj> dict = doc->AddIndirect(Cos::NewDict(doc));
  parent->Set(key, dict);
  return dict->Deref();
}

}  // namespace

Cos::RefCPtr<Cos::Obj> GetCatalog(const Cos::RefCPtr<Cos::Doc>& doc) {
  return doc->GetTrailer()->Get("Root")->Deref();
}

Cos::RefCPtr<Cos::Obj> GetPieceInfoEntry(const Cos::RefCPtr<Cos::Obj>& catalog) {
  return GetOrAddDict(GetOrAddDict(catalog, "PieceInfo"), "Numerel");
}

std::string GetFontResourceName(const Cos::RefCPtr<Cos::Obj>& page,
                                const Cos::RefCPtr<Cos::Obj>& font) {
  // If BatesFont1 holds another font and BatesFont2 is missing, the font is registered as
  // BatesFont2.
  for (int n = 1;; ++n) {
    std::string name = "BatesFont" + std::to_string(n);
    const Cos::RefCPtr<Cos::Obj> known = Cos::GetResource(page, "Font", name);
    if (known->IsNull()) {
      Cos::SetResource(page, "Font", name, font);
      return name;
    }
    if (known->Compare(font) == 0) return name;
  }
}

}  // namespace numdesk
