#pragma once
// PDF text strings (PDFDocEncoding or UTF-16BE) and file paths as byte strings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quirepdf::cos {

// The character's PDFDocEncoding byte, or none.
std::optional<std::uint8_t> pdf_doc_encode_char(char32_t character);

// UTF-8 text in PDFDocEncoding, or none when a character has no byte there. An ill-formed
// sequence reads as U+FFFD, which has none.
std::optional<std::string> pdf_doc_encode(std::string_view utf8_text);
// The same with `missing` in place of each character that has no byte.
std::string pdf_doc_encode_or(std::string_view utf8_text, std::uint8_t missing);

// The bytes of a PDF text string for UTF-8 text: PDFDocEncoding when every character has a
// byte there, otherwise FE FF and the text in UTF-16BE.
std::string encode_text_string(std::string_view utf8_text);

// The path's exact bytes (UTF-8 when the name is valid text); display_path() is for showing it.
std::string path_to_byte_string(const std::filesystem::path& path);

}  // namespace quirepdf::cos
