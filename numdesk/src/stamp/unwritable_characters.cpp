/*
 * Checks text against an encoding's glyphs. StampCanWrite asks the platform's PDFDocEncoding for a
 * byte and accepts only bytes from kFirstGlyphByte up. UnwritableCharacters walks UTF-8 text with
 * any such predicate and collects what it refuses.
 */
#include "stamp/unwritable_characters.hpp"

#include <algorithm>

#include "platform/pdf_doc_encoding.hpp"
#include "platform/utf8.hpp"

namespace numdesk {
namespace {

// Codes below this byte are control characters: PDFDocEncoding keeps them, no font draws them.
constexpr std::uint8_t kFirstGlyphByte = 0x18;

}  // namespace

bool StampCanWrite(char32_t character) {
  const auto byte = platform::pdf_doc_encode_char(character);
  return byte && *byte >= kFirstGlyphByte;
}

std::vector<char32_t> UnwritableCharacters(std::string_view utf8_text,
                                           const HasGlyphCode& can_write) {
  std::vector<char32_t> refused;
  for (std::size_t at = 0; at < utf8_text.size();) {
    const platform::Utf8Step step = platform::decode_utf8(utf8_text, at);
    at += step.length;
    // An ill-formed sequence is judged as U+FFFD, so it is listed, once, only if the predicate
    // refuses the replacement character.
    const char32_t character = step.valid ? step.code_point : platform::kReplacementCharacter;
    if (character == U'\r' || character == U'\n' || can_write(character)) continue;
    if (std::ranges::find(refused, character) == refused.end()) refused.push_back(character);
  }
  return refused;
}

}  // namespace numdesk
