#pragma once
// The page-level half of undoing stamps from the private data: every page whose content a
// stamp moved aside (dodged) goes back to where it was, with its annotations and the patterns
// of its resources, by the matrix that its record /PieceInfo/Numerel/Private/UndoMatrix holds;
// then the page records go.
#include "cos/document.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// Changes the document in memory only. A page without a usable matrix keeps its content as it
// is. Fails on a damaged page tree or a matrix that cannot be written.
platform::Result<void> undo_page_dodges(quirepdf::cos::Document& document);

}  // namespace numerengine::server
