#pragma once
// What a dodge changes on a page besides its content: its annotations follow the content, and
// the page records how to take the content back, for undo without the file's old revision.
#include "cos/document.hpp"
#include "cos/object.hpp"
#include "pdf/matrix.hpp"
#include "pdf/page_tree.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// Transforms every annotation of the page's /Annots by the dodge; a page without /Annots keeps
// none.
platform::Result<void> transform_page_annots(quirepdf::cos::Document& document,
                                             quirepdf::pdf::PageStack& stack,
                                             const quirepdf::pdf::Matrix& dodge);

// In the page record /PieceInfo /Numerel: /Private /UndoMatrix = dodge⁻¹ × the undo matrix
// already there (so it undoes every dodge so far) and /LastModified = `date`.
//
// The page's /PieceInfo is kept a direct dictionary of the page: a new indirect one would be
// identical on pages dodged alike, and compacting the new objects would then merge them into
// one object shared by those pages, which a later stamp or undo of one page would change for
// all of them. An indirect /PieceInfo found on the page is copied into it for the same reason.
platform::Result<void> set_page_piece_info(quirepdf::cos::Document& document,
                                           quirepdf::pdf::PageStack& stack,
                                           const quirepdf::pdf::Matrix& dodge,
                                           const quirepdf::cos::Object& date);

// The page's own /LastModified = `date`.
void set_page_last_modified(quirepdf::pdf::PageStack& stack, const quirepdf::cos::Object& date);

}  // namespace numerengine::server
