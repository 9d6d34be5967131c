/*
 * Maps a Unicode code point to its single byte in PDFDocEncoding, or to nothing when that encoding
 * has no byte for it.
 */
#include "platform/pdf_doc_encoding.hpp"

#include <array>
#include <utility>

namespace platform {
namespace {

// The characters of PDFDocEncoding whose byte differs from their code point.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 40> kSpecialCharacters{{
    {U'\u02D8', 0x18}, {U'\u02C7', 0x19}, {U'\u02C6', 0x1A}, {U'\u02D9', 0x1B}, {U'\u02DD', 0x1C},
    {U'\u02DB', 0x1D}, {U'\u02DA', 0x1E}, {U'\u02DC', 0x1F}, {U'\u2022', 0x80}, {U'\u2020', 0x81},
    {U'\u2021', 0x82}, {U'\u2026', 0x83}, {U'\u2014', 0x84}, {U'\u2013', 0x85}, {U'\u0192', 0x86},
    {U'\u2044', 0x87}, {U'\u2039', 0x88}, {U'\u203A', 0x89}, {U'\u2212', 0x8A}, {U'\u2030', 0x8B},
    {U'\u201E', 0x8C}, {U'\u201C', 0x8D}, {U'\u201D', 0x8E}, {U'\u2018', 0x8F}, {U'\u2019', 0x90},
    {U'\u201A', 0x91}, {U'\u2122', 0x92}, {U'\uFB01', 0x93}, {U'\uFB02', 0x94}, {U'\u0141', 0x95},
    {U'\u0152', 0x96}, {U'\u0160', 0x97}, {U'\u0178', 0x98}, {U'\u017D', 0x99}, {U'\u0131', 0x9A},
    {U'\u0142', 0x9B}, {U'\u0153', 0x9C}, {U'\u0161', 0x9D}, {U'\u017E', 0x9E}, {U'\u20AC', 0xA0},
}};

}  // namespace

std::optional<std::uint8_t> pdf_doc_encode_char(char32_t c) {
  // These code points keep their own value as the byte; 0x16, 0x18 to 0x1F, 0x7F to 0xA0 and 0xAD
  // do not, so U+00AD gives nullopt because no table entry names it.
  const bool unchanged = c <= 0x15 || c == 0x17 || (c >= 0x20 && c <= 0x7E) ||
                         (c >= 0xA1 && c <= 0xAC) || (c >= 0xAE && c <= 0xFF);
  if (unchanged) return static_cast<std::uint8_t>(c);
  // A linear search over the 40 pairs, enough for a table of this size.
  for (const auto& [character, byte] : kSpecialCharacters)
    if (character == c) return byte;
  return std::nullopt;
}

}  // namespace platform
