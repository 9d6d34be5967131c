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

// The bytes of a PDF text string for UTF-8 text: PDFDocEncoding when every character has a
// byte there, otherwise FE FF and the text in UTF-16BE.
std::string encode_text_string(std::string_view utf8_text);

// The path's exact bytes (UTF-8 when the name is valid text); display_path() is for showing it.
std::string path_to_byte_string(const std::filesystem::path& path);

}  // namespace quirepdf::cos
