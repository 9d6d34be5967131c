#include "cos/text_string.hpp"

#include <array>
#include <utility>
#include <vector>

#include "platform/utf8.hpp"

namespace quirepdf::cos {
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

std::vector<char32_t> decode(std::string_view utf8_text) {
  std::vector<char32_t> characters;
  for (std::size_t at = 0; at < utf8_text.size();) {
    const platform::Utf8Step step = platform::decode_utf8(utf8_text, at);
    characters.push_back(step.valid ? step.code_point : platform::kReplacementCharacter);
    at += step.length;
  }
  return characters;
}

// The walk of both encoders: without `missing`, the first character that has no byte ends it.
std::optional<std::string> pdf_doc_walk(std::string_view utf8_text,
                                        std::optional<std::uint8_t> missing) {
  std::string bytes;
  bytes.reserve(utf8_text.size());
  for (std::size_t at = 0; at < utf8_text.size();) {
    const platform::Utf8Step step = platform::decode_utf8(utf8_text, at);
    at += step.length;
    const auto byte = step.valid ? pdf_doc_encode_char(step.code_point) : missing;
    if (!byte && !missing) return std::nullopt;
    bytes.push_back(static_cast<char>(byte ? *byte : *missing));
  }
  return bytes;
}

}  // namespace

std::optional<std::uint8_t> pdf_doc_encode_char(char32_t c) {
  const bool unchanged = c <= 0x15 || c == 0x17 || (c >= 0x20 && c <= 0x7E) ||
                         (c >= 0xA1 && c <= 0xAC) || (c >= 0xAE && c <= 0xFF);
  if (unchanged) return static_cast<std::uint8_t>(c);
  for (const auto& [character, byte] : kSpecialCharacters)
    if (character == c) return byte;
  return std::nullopt;
}

std::optional<std::string> pdf_doc_encode(std::string_view utf8_text) {
  return pdf_doc_walk(utf8_text, std::nullopt);
}

std::string pdf_doc_encode_or(std::string_view utf8_text, std::uint8_t missing) {
  return *pdf_doc_walk(utf8_text, missing);
}

std::string encode_text_string(std::string_view utf8_text) {
  if (auto bytes = pdf_doc_encode(utf8_text)) return *std::move(bytes);

  const std::vector<char32_t> characters = decode(utf8_text);
  std::string bytes("\xFE\xFF");
  const auto put_unit = [&](char32_t unit) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  };
  for (char32_t c : characters) {
    if (c >= 0x10000) {
      put_unit(0xD800 + ((c - 0x10000) >> 10));
      put_unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put_unit(c);
    }
  }
  return bytes;
}

std::string path_to_byte_string(const std::filesystem::path& path) {
  // A name that is no valid UTF-8 still names exactly one file: its bytes are what is kept.
  return path.native();
}

}  // namespace quirepdf::cos
