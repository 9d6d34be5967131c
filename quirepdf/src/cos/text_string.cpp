/*
 * Turns UTF-8 text into the bytes of a PDF text string. PDFDocEncoding is tried first, one
 * character at a time through the platform's table. If any character has no byte there, the whole
 * text is written instead as FE FF followed by UTF-16BE, with characters above U+FFFF split into
 * surrogate pairs. Ill-formed UTF-8 reads as U+FFFD.
 */
#include "cos/text_string.hpp"

#include <vector>

#include "platform/pdf_doc_encoding.hpp"
#include "platform/utf8.hpp"

namespace quirepdf::cos {
namespace {

std::vector<char32_t> decode(std::string_view utf8_text) {
  std::vector<char32_t> characters;
  for (std::size_t at = 0; at < utf8_text.size();) {
    const platform::Utf8Step step = platform::decode_utf8(utf8_text, at);
    // Each step advances by its own length, whether the sequence was valid or not.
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
    // An ill-formed sequence goes straight to `missing`; U+FFFD is not looked up.
    const auto byte = step.valid ? pdf_doc_encode_char(step.code_point) : missing;
    // Only the strict walk stops here; with `missing` set every character gets a byte.
    if (!byte && !missing) return std::nullopt;
    bytes.push_back(static_cast<char>(byte ? *byte : *missing));
  }
  return bytes;
}

}  // namespace

std::optional<std::uint8_t> pdf_doc_encode_char(char32_t c) {
  return platform::pdf_doc_encode_char(c);
}

std::optional<std::string> pdf_doc_encode(std::string_view utf8_text) {
  return pdf_doc_walk(utf8_text, std::nullopt);
}

std::string pdf_doc_encode_or(std::string_view utf8_text, std::uint8_t missing) {
  // `missing` is set here, so the walk always gives bytes and the dereference holds.
  return *pdf_doc_walk(utf8_text, missing);
}

std::string encode_text_string(std::string_view utf8_text) {
  if (auto bytes = pdf_doc_encode(utf8_text)) return *std::move(bytes);

  const std::vector<char32_t> characters = decode(utf8_text);
  std::string bytes("\xFE\xFF");
  const auto put_unit = [&](char32_t unit) {
    // High byte first: big-endian UTF-16.
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  };
  for (char32_t c : characters) {
    if (c >= 0x10000) {
      // U+1F600: minus 0x10000 is 0xF600; the high half gives 0xD800 + 0x3D = 0xD83D, the low half
      // 0xDC00 + 0x200 = 0xDE00.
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
