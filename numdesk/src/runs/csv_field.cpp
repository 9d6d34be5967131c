/*
 * Quotes a CSV field only when it holds a comma, a double quote, a CR or an LF, and doubles each
 * quote inside it.
 */
#include "runs/csv_field.hpp"

#include "text/wide_text.hpp"

namespace numdesk {

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    // So a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted += '"';
}

std::string CsvFieldUtf8(std::u16string_view text) { return CsvField(WideToUtf8(text)); }

}  // namespace numdesk
