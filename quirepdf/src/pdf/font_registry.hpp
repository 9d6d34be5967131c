#pragma once
// The font dictionaries the engine adds for its stamps, and the document's record of them
// (/Root/PieceInfo/Numerel/Fonts), from which undo finds them again.
#include <string_view>

#include "cos/document.hpp"
#include "cos/object.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// A Type 1 standard font whose byte codes are PDFDocEncoding, as the stamp text is written:
// without an /Encoding, a standard font would read them as StandardEncoding and show "é" as
// another glyph.
cos::Dictionary font_resource_dictionary(std::string_view base_font);

// Stores the font dictionary under `id` (reserved by the caller) and appends a reference to it
// to the record, creating the record's dictionaries as new objects where they are missing.
platform::Result<void> mutate_font_registry(cos::Document& document, std::string_view base_font,
                                            cos::Id id);

}  // namespace quirepdf::pdf
