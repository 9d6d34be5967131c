#pragma once
// Fields of the run's CSV log. A field holding a comma, a double quote or a line break is
// quoted with its quotes doubled, so every reader sees one row per document; any other field
// is written unchanged.
#include <string>
#include <string_view>

namespace numdesk {

inline constexpr std::string_view kCsvHeader =
    "Bates,Number,File,New Name (if renamed) ,Error (if any)";

std::string CsvField(std::string_view text);
// UTF-16 text as UTF-8, then CsvField.
std::string CsvFieldUtf8(std::u16string_view text);

}  // namespace numdesk
