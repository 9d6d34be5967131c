#pragma once
// The run page's exports: the log box as UTF-8 text and the CSV log as it stands, each to a
// new temporary file that is then opened. A file that cannot be written completely is
// removed and nothing is opened.
#include <QString>

#include <expected>
#include <filesystem>
#include <string>

namespace numdesk {

// The file written and opened, or the text to log when that failed.
std::expected<std::filesystem::path, QString> ExportLogText(const QString& log_text);
std::expected<std::filesystem::path, QString> ExportCsvText(const std::string& csv_text);

// The line the page appends to its log box after an export.
QString ExportedLine(const std::filesystem::path& path);

}  // namespace numdesk
