#pragma once
// The document-level half of undoing stamps from the private data that stamping leaves in a
// PDF (the record /Root/PieceInfo/Numerel): the stamp fonts are made to draw nothing, the Bates
// range keys leave the document information, the page labels go back, and the record goes.
#include "cos/document.hpp"
#include "cos/object.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// `record` is a detached copy of the record, read before anything changed. Changes the
// document in memory only.
platform::Result<void> undo_document_record(quirepdf::cos::Document& document,
                                            const quirepdf::cos::Dictionary& record);

// Gives a font dictionary an encoding in which every code from /FirstChar (0 when absent) to
// /LastChar (255 when absent) draws a space. A simple font has no codes above 255, so none are
// listed. Anything but a font dictionary is left alone.
void blank_font_encoding(quirepdf::cos::Document& document, quirepdf::cos::Object& font);

// Whether page labels are of the only form a stamp writes: a /Nums array of consecutive pages
// from 0, each label a dictionary holding nothing but /P.
bool looks_like_stamped_labels(quirepdf::cos::Document& document,
                               const quirepdf::cos::Object& labels);

}  // namespace numerengine::server
