#pragma once
// PDFDocEncoding, the one-byte encoding of the engine's stamp texts and of PDF text strings.
// The desktop checks a stamp text against the same table that the engine writes it with.
#include <cstdint>
#include <optional>

namespace platform {

// The character's PDFDocEncoding byte, or none.
std::optional<std::uint8_t> pdf_doc_encode_char(char32_t character);

}  // namespace platform
