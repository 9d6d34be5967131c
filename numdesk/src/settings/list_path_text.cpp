/*
 * Converts document paths between the desktop's UTF-16 form and the escaped UTF-8 text of "List"
 * rows, going through the path's raw bytes. Encoding walks the bytes with the platform UTF-8
 * decoder, copying valid sequences and escaping each byte of an invalid one; decoding turns each
 * recognised escape back into its byte and copies everything else.
 */
#include "settings/list_path_text.hpp"

#include <optional>

#include "platform/utf8.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

constexpr char kEscape = '\0';
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::optional<unsigned char> EscapedByte(std::string_view text, std::size_t at) {
  // Needs three characters: the NUL and two lower-case hex digits; an upper-case digit is not
  // recognised.
  if (at + 3 > text.size() || text[at] != kEscape) return std::nullopt;
  const auto high = kHexDigits.find(text[at + 1]);
  const auto low = kHexDigits.find(text[at + 2]);
  if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
  const auto byte = static_cast<unsigned char>(high * 16 + low);
  // Only bytes that cannot be UTF-8 on their own are ever escaped.
  if (byte < 0x80) return std::nullopt;
  return byte;
}

}  // namespace

std::string ListPathToUtf8(const QString& path) {
  const std::string bytes = LocalPath(path).native();
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const platform::Utf8Step step = platform::decode_utf8(bytes, at);
    if (step.valid) {
      text.append(bytes, at, step.length);
    } else {
      for (std::size_t i = 0; i < step.length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + i]);
        text += kEscape;
        // Byte 0xe9 becomes NUL, 'e', '9'.
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0xF];
      }
    }
    at += step.length;
  }
  return text;
}

QString ListPathFromUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const auto byte = EscapedByte(text, at)) {
      bytes += static_cast<char>(*byte);
      at += 3;
    } else {
      bytes += text[at++];
    }
  }
  // The path's bytes again; those that are not UTF-8 map as the list holds them.
  return PathText(bytes);
}

nlohmann::json ListRowsToJson(const QStringList& paths) {
  nlohmann::json list = nlohmann::json::array();
  for (const QString& path : paths) list.push_back(ListPathToUtf8(path));
  return list;
}

QStringList ListRowsFromJson(const nlohmann::json& list) {
  QStringList paths;
  for (const nlohmann::json& element : list)
    paths.push_back(ListPathFromUtf8(element.get<std::string>()));
  return paths;
}

}  // namespace numdesk
