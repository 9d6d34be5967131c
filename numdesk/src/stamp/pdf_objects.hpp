#pragma once
// Lookups in a PDF the desktop writes to (a label sheet, a stamped document's page labels): the
// catalog, its private-data record and the name a page knows a font by.
#include <string>

#include "vitrel/obj.hpp"

namespace numdesk {

// The trailer's /Root.
Cos::RefCPtr<Cos::Obj> GetCatalog(const Cos::RefCPtr<Cos::Doc>& doc);

// The catalog's /PieceInfo /Numerel dictionary; either one is made a new indirect dictionary
// when it is missing or no dictionary.
Cos::RefCPtr<Cos::Obj> GetPieceInfoEntry(const Cos::RefCPtr<Cos::Obj>& catalog);

// "BatesFont" and the first n from 1 whose name the page's fonts lack or give to `font`; the
// font is registered under a name it did not have yet.
std::string GetFontResourceName(const Cos::RefCPtr<Cos::Obj>& page,
                                const Cos::RefCPtr<Cos::Obj>& font);

}  // namespace numdesk
