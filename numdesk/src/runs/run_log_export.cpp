#include "runs/run_log_export.hpp"

#include "resources/resource_format.hpp"
#include "runs/shell_open.hpp"
#include "runs/temp_file_name.hpp"
#include "runs/run_texts.hpp"
#include "settings/local_path.hpp"
#include "resources/utf8_text.hpp"

namespace numdesk {
namespace {

using namespace run_texts;

std::expected<std::filesystem::path, QString> ExportBytes(std::string_view extension,
                                                          std::string_view bytes) {
  auto fresh = MakeTempFile("NumerelRunLog_", extension);
  if (!fresh)
    return std::unexpected(FormatResourceString(
        kProcessingError, {PathText(platform::temporary_folder() / "NumerelRunLog_"),
                           TextFromUtf8(fresh.error().text())}));
  const std::filesystem::path path = fresh->owner.path();
  if (auto written = fresh->file.write_all(bytes); !written)
    return std::unexpected(FormatResourceString(
        kProcessingError, {PathText(path), TextFromUtf8(written.error().text())}));
  fresh->owner.release();
  OpenWithShell(path);
  return path;
}

}  // namespace

std::expected<std::filesystem::path, QString> ExportLogText(const QString& log_text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(log_text.size()) * 2);
  for (QChar unit : log_text) {
    const char16_t value = unit.unicode();
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return ExportBytes(".txt", bytes);
}

std::expected<std::filesystem::path, QString> ExportCsvText(const std::string& csv_text) {
  return ExportBytes(".csv", csv_text);
}

QString ExportedLine(const std::filesystem::path& path) {
  return FormatText(QStringLiteral("Exported %s\r\n"), {PathText(path)});
}

}  // namespace numdesk
