#pragma once
// The characters of a text that a standard font cannot show once encoded: the stamp's engine
// writes its text in PDFDocEncoding, the label sheet in WinAnsiEncoding, and either puts "?"
// in place of a character its encoding lacks.
#include <functional>
#include <string_view>
#include <vector>

namespace numdesk {

// Whether the encoding gives `character` a byte with a glyph of the standard fonts.
using HasGlyphCode = std::function<bool(char32_t character)>;

// Whether the engine's stamp writes `character` as itself (PDFDocEncoding, with the accents
// at 24 to 31 but no control characters).
bool StampCanWrite(char32_t character);

// The characters of `utf8_text` that `can_write` refuses, each once, in the order they first
// appear. Line breaks are not written as characters and are never refused.
std::vector<char32_t> UnwritableCharacters(std::string_view utf8_text,
                                           const HasGlyphCode& can_write);

}  // namespace numdesk
